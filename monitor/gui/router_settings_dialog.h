#pragma once

#include "monitor/router_access_settings.h"

#include <QDialog>

#include <memory>

namespace Ui {
class RouterSettingsDialog;
}

// The monitor's settings window: how the router is reached (address, user
// name, password masked with "*") and what the monitor does (poll interval,
// hook, desktop notifications). It shows what is stored when it opens and
// stores through router_access_settings.h; a value the rules refuse is
// named under the fields and the window stays open.
namespace korvelin::monitor {

class RouterSettingsDialog : public QDialog {
    Q_OBJECT

public:
    explicit RouterSettingsDialog(QWidget *parent = nullptr);
    ~RouterSettingsDialog() override;

    // Fills the fields with what is stored now (what was typed and not
    // saved is dropped).
    void load();

    // The fields as a settings value.
    RouterAccessSettings fields() const;

signals:
    // Stored; the monitor may poll at once with the new values.
    void saved();

private:
    void save();
    void showProblem(const QString &text);

    std::unique_ptr<Ui::RouterSettingsDialog> ui;
};

} // namespace korvelin::monitor
