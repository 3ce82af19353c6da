#pragma once

#include <QIcon>
#include <QItemSelection>
#include <QList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace Ui {
class TForm1;
}

class QListWidgetItem;

namespace korvelin {

class HttpClient;
class TWizard;

// The main window: the router list with the entry details, and the buttons
// Activate, Exit, Info, New and Send. Created once at start; its creation
// runs the start-up sequence (FormCreate).
class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // The file version of the running program, "3.0.0.2".
    static QString MyVersion();

    // Appends the catalogue's sections to the router list (never removes or
    // changes an entry).
    void MyLoadRouters();
    void showEntry(const QString &name);
    // Shows the details of the list entry at index.
    void MyInfo(int index);

    // The wizard that New opens; created after the main window.
    void setWizard(TWizard *wizard) { m_wizard = wizard; }
    // Or made when New first needs it.
    void setWizardMaker(std::function<TWizard *()> make) { m_makeWizard = std::move(make); }
    QTimer &timer() { return Timer1; }

    // The 16x16 pictures of the router list.
    const QList<QIcon> &ImageList1() const { return m_imageList; }

public slots:
    void BitBtn1Click(); // Activate
    void BitBtn2Click(); // Exit
    void BitBtn3Click(); // Info
    void BitBtn4Click(); // New
    void BitBtn5Click(); // Send
    void Timer1Timer();
    void Image1Click(); // web link
    void ListView1Click();
    void ListView1SelectItem(const QItemSelection &selected, const QItemSelection &deselected);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void setGlyphs();
    // Send is shown, and enabled unless an upload waits, for a user-made
    // definition only.
    void showSend(bool userMade);
    void showUploadWaiting(bool waiting);

    std::unique_ptr<Ui::TForm1> ui;
    std::unique_ptr<HttpClient> HttpCli1;
    QList<QIcon> m_imageList;
    QTimer Timer1;
    TWizard *m_wizard = nullptr;
    std::function<TWizard *()> m_makeWizard;
    // Uploads between waiting(true) and waiting(false); a second one can
    // start (and fail as busy) from a handler that runs inside the first.
    int m_waitingUploads = 0;
};

} // namespace korvelin
