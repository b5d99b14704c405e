#pragma once
// Boxes, dialogs and menus block offscreen: a test hands over what to do with
// the next one that opens before it triggers it.
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace kvt::test {

// Polls for a popup or modal window; `act` returns true when it dealt with
// the one it was given. Gives up after five seconds so a test never hangs.
inline void onNextWindow(std::function<bool(QWidget*)> act)
{
    auto* timer = new QTimer;
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QObject::connect(timer, &QTimer::timeout, [timer, since, act] {
        QWidget* w = QApplication::activePopupWidget();
        if (!w) w = QApplication::activeModalWidget();
        if ((w && act(w)) || since->elapsed() > 5000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(5);
}

// The next window of type W: `act` runs on it, then it is closed.
template <class W>
void onNext(std::function<void(W*)> act)
{
    onNextWindow([act](QWidget* w) {
        auto* typed = qobject_cast<W*>(w);
        if (!typed) return false;
        act(typed);
        typed->close();
        return true;
    });
}

}  // namespace kvt::test
