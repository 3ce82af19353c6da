#pragma once

#include "platform/dialogs.h"

namespace korvelin {

// The dialogs as real modal widgets (QMessageBox and a small input dialog).
class WidgetDialogs : public Dialogs {
public:
    DialogButton messageBox(const QString &title, const QString &text, DialogIcon icon,
                            const QList<DialogButton> &buttons) override;
    std::optional<QString> inputBox(const QString &title, const QString &prompt, const QString &initial,
                                    int maxLength) override;
};

// "\r" in the program's texts is a line break; widgets want "\n".
QString widgetLineBreaks(QString text);

} // namespace korvelin
