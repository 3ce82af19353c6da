// The real message boxes behind the dialogs interface: which answer each
// way of closing a box gives, the default button, captions and line breaks.
// Each box is answered from a timer while it runs modally, as a user would.
#include "support/test_main.h"

#include "platform/widget_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>

using namespace korvelin;

// How the user ends a box.
enum class Closing { Escape, Enter, CloseBox };
// QTest keeps table cells as QVariant values, so the enum is made known to the meta-type system
// before addColumn and QFETCH use it as a type.
Q_DECLARE_METATYPE(Closing)

namespace {

// Runs `act` on the first modal window once it is up. The timer belongs to
// the test; a box that never appears fails the test instead of hanging it.
class WhenModalShown : public QObject {
public:
    // The object has to exist before the blocking call that opens the box. Its timer then fires
    // inside the event loop which that box runs, so `act` is called while the caller is still
    // waiting for the answer.
    explicit WhenModalShown(std::function<void(QWidget &)> act) : m_act(std::move(act))
    {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            // Returning with the timer still running means another look 10 ms later. A window that
            // is active but not yet visible is waited for in the same way.
            if (!modal || !modal->isVisible())
                return;
            // Stopped before `act` is called, because `act` may let events run and a further tick
            // would answer the same box twice. One object therefore handles one box.
            m_poll.stop();
            m_seen = true;
            m_act(*modal);
            // A box that ignores the user's way out is ended here, so that
            // the test fails instead of waiting for the CTest time-out.
            QPointer<QDialog> dialog = qobject_cast<QDialog *>(modal);
            // With `this` as context the check is dropped if the test ends within the 2 seconds.
            // The QPointer turns null when the dialog is destroyed first, so the lambda never
            // touches a dead box.
            QTimer::singleShot(2000, this, [this, dialog] {
                if (dialog && dialog->isVisible()) {
                    m_ignored = true;
                    // -1 is neither Accepted (1) nor Rejected (0). It only gets the blocked call
                    // to return; the test then fails on ignored().
                    dialog->done(-1);
                }
            });
        });
        m_poll.start(10);
    }
    bool seen() const { return m_seen; }
    bool ignored() const { return m_ignored; }

private:
    std::function<void(QWidget &)> m_act;
    QTimer m_poll;
    bool m_seen = false;
    bool m_ignored = false;
};

// The keys go to the window itself, not to the child that has the focus, so the outcome rests on
// how the dialog as a whole treats Escape and Return.
void close(QWidget &box, Closing how)
{
    switch (how) {
    case Closing::Escape: QTest::keyClick(&box, Qt::Key_Escape); break;
    case Closing::Enter: QTest::keyClick(&box, Qt::Key_Return); break;
    case Closing::CloseBox: box.close(); break;
    }
}

QStringList captions(const QMessageBox &box)
{
    QStringList texts;
    for (QAbstractButton *button : box.buttons())
        texts.append(button->text());
    // The order of buttons() need not be the order in which they were asked for. The test sorts
    // its expected captions too, so only the set of captions is compared.
    texts.sort();
    return texts;
}

} // namespace

class WidgetDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void closingGivesTheKindsAnswer_data()
    {
        QTest::addColumn<QList<DialogButton>>("buttons");
        QTest::addColumn<Closing>("closing");
        QTest::addColumn<DialogButton>("answer");

        const QList<DialogButton> yesNo{DialogButton::Yes, DialogButton::No};
        const QList<DialogButton> okAbort{DialogButton::Ok, DialogButton::Abort};
        // With a single button the first and the last are the same one, so all three ways of
        // closing must give Ok.
        const QList<DialogButton> ok{DialogButton::Ok};
        // The first button is the default; every way out that is not a
        // button press gives the last, refusing one.
        QTest::newRow("Yes/No, Escape") << yesNo << Closing::Escape << DialogButton::No;
        QTest::newRow("Yes/No, Enter") << yesNo << Closing::Enter << DialogButton::Yes;
        QTest::newRow("Yes/No, close box") << yesNo << Closing::CloseBox << DialogButton::No;
        QTest::newRow("OK/Abort, Escape") << okAbort << Closing::Escape << DialogButton::Abort;
        QTest::newRow("OK/Abort, Enter") << okAbort << Closing::Enter << DialogButton::Ok;
        QTest::newRow("OK/Abort, close box") << okAbort << Closing::CloseBox << DialogButton::Abort;
        QTest::newRow("OK, Escape") << ok << Closing::Escape << DialogButton::Ok;
        QTest::newRow("OK, Enter") << ok << Closing::Enter << DialogButton::Ok;
        QTest::newRow("OK, close box") << ok << Closing::CloseBox << DialogButton::Ok;
    }

    void closingGivesTheKindsAnswer()
    {
        QFETCH(QList<DialogButton>, buttons);
        QFETCH(Closing, closing);
        QFETCH(DialogButton, answer);

        QStringList shownCaptions;
        QString defaultCaption;
        // The lambda fills the locals above by reference while messageBox() blocks. They are
        // declared before `user` and so outlive it, and the box is read before it is closed.
        WhenModalShown user([&](QWidget &window) {
            auto *box = qobject_cast<QMessageBox *>(&window);
            if (box) {
                shownCaptions = captions(*box);
                if (box->defaultButton())
                    defaultCaption = box->defaultButton()->text();
            }
            // Stands outside the `if`, so that a modal window of another type is also ended and
            // the comparisons below report the mismatch.
            close(window, closing);
        });
        WidgetDialogs dialogs;
        const DialogButton given = dialogs.messageBox(QStringLiteral("Titel"), QStringLiteral("Text"),
                                                      DialogIcon::Question, buttons);
        // Checked ahead of the answer: if no box came up or it had to be ended by force, the
        // returned button says nothing about the way of closing.
        QVERIFY(user.seen());
        QVERIFY(!user.ignored());
        QCOMPARE(given, answer);

        QStringList expectedCaptions;
        for (DialogButton button : buttons)
            expectedCaptions.append(dialogButtonCaption(button));
        expectedCaptions.sort();
        QCOMPARE(shownCaptions, expectedCaptions);
        // Holds for each row, also those closed by Escape or the close box: for Yes/No the default
        // caption must be that of Yes, although Escape answers No.
        QCOMPARE(defaultCaption, dialogButtonCaption(buttons.first()));
    }

    void textShowsItsLineBreaksAndNoMarkup()
    {
        QString shownText;
        QString shownTitle;
        // Starts with a value other than the expected one, so the last comparison fails if the
        // callback never finds a message box.
        Qt::TextFormat format = Qt::AutoText;
        WhenModalShown user([&](QWidget &window) {
            if (auto *box = qobject_cast<QMessageBox *>(&window)) {
                shownText = box->text();
                shownTitle = box->windowTitle();
                format = box->textFormat();
            }
            close(window, Closing::Enter);
        });
        WidgetDialogs dialogs;
        // Mixes both kinds of line end. The lone \r and the pair \r\n must each become one \n,
        // giving three lines; turning each \r and \n into a break separately would leave an empty
        // line before "drei".
        dialogs.messageBox(QStringLiteral("Fehler"), QStringLiteral("<b>eins</b>\rzwei\r\ndrei"),
                           DialogIcon::Error, {DialogButton::Ok});
        QVERIFY(user.seen());
        QVERIFY(!user.ignored());
        QCOMPARE(shownTitle, QStringLiteral("Fehler"));
        QCOMPARE(shownText, QStringLiteral("<b>eins</b>\nzwei\ndrei"));
        QCOMPARE(format, Qt::PlainText);
    }

    void inputBoxGivesTheTextOrNothing_data()
    {
        QTest::addColumn<Closing>("closing");
        QTest::addColumn<bool>("given");

        QTest::newRow("Enter") << Closing::Enter << true;
        QTest::newRow("Escape") << Closing::Escape << false;
        QTest::newRow("close box") << Closing::CloseBox << false;
    }

    void inputBoxGivesTheTextOrNothing()
    {
        QFETCH(Closing, closing);
        QFETCH(bool, given);

        // Stays 0 if no field named "InputEdit" is found, which makes the comparison with 40 fail.
        int maxLength = 0;
        WhenModalShown user([&](QWidget &window) {
            if (auto *edit = window.findChild<QLineEdit *>(QStringLiteral("InputEdit"))) {
                maxLength = edit->maxLength();
                // The text is entered in all three rows, so Escape and the close box have to
                // discard a filled field, not merely an empty one. Its 20 characters fit within
                // the limit of 40.
                edit->setText(QStringLiteral("jane.doe@example.org"));
            }
            close(window, closing);
        });
        WidgetDialogs dialogs;
        const std::optional<QString> text =
            dialogs.inputBox(QStringLiteral("Senden"), QStringLiteral("E-Mail"), QString(), 40);
        QVERIFY(user.seen());
        QVERIFY(!user.ignored());
        QCOMPARE(maxLength, 40);
        QCOMPARE(text.has_value(), given);
        // QCOMPARE leaves the function on a mismatch, so when `given` is true the optional is
        // known to hold a value here.
        if (given)
            QCOMPARE(*text, QStringLiteral("jane.doe@example.org"));
    }
};

KORVELIN_TEST_MAIN(WidgetDialogsTest)
#include "tst_widget_dialogs.moc"
