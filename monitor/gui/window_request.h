#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

// A second start of the windowed monitor brings up the running monitor's
// status window instead of only saying that one runs: the running monitor
// listens on a local socket in the user's runtime directory (the user's
// only, and only the same user is answered), the second start connects,
// asks, and waits for the answer.
namespace korvelin::monitor {

class WindowRequestServer : public QObject {
    Q_OBJECT

public:
    explicit WindowRequestServer(QObject *parent = nullptr);
    ~WindowRequestServer() override;

    // Listens at `path`. Call only while holding the monitor's lock: a
    // socket file already there is then one a killed monitor left, and is
    // replaced. False (with the reason in errorText) where it cannot listen.
    bool listen(const QString &path);
    QString errorText() const { return m_error; }

signals:
    void statusWindowRequested();

private:
    void answerWaitingCallers();

    int m_fd = -1;
    QString m_path;
    QString m_error;
    QSocketNotifier *m_notifier = nullptr;
};

// Asks the monitor listening at `path` to show its status window. True
// once it said it does; false where nothing listens or it did not answer
// within `timeoutMs`.
bool requestStatusWindow(const QString &path, int timeoutMs = 3000);

} // namespace korvelin::monitor
