/*
 * Gives one line edit its own proxy style, which answers the password character hint itself and
 * passes other hints to the base style.
 */
#include "platform/star_password.h"

#include <QApplication>
#include <QLineEdit>
#include <QProxyStyle>

namespace korvelin {

namespace {

class StarPasswordStyle : public QProxyStyle {
public:
    explicit StarPasswordStyle(const QString &baseStyle) : QProxyStyle(baseStyle) {}

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void maskPasswordWithStars(QLineEdit *edit)
{
    edit->setEchoMode(QLineEdit::Password);
    // Passed by name because QProxyStyle takes ownership of a style object, and the application's
    // style is shared.
    auto *style = new StarPasswordStyle(QApplication::style()->name());
    // setStyle() takes no ownership; as its child, the style is deleted with the edit.
    style->setParent(edit);
    edit->setStyle(style);
}

} // namespace korvelin
