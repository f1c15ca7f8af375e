// A document window doing a long edit, for the tests that watch it from
// another X client (started as a process of its own on an X display):
//
//   zorv_long_edit_probe FILE
//
// It opens FILE in a document window as the editor does and prints
// "window ID" (the window's X id, decimal) once the window is shown. Then it
// runs Pitch/Time at 90 % on the whole file as long work held on its thread:
// the work prints "working" and waits for a line on the standard input
// before it goes on; meanwhile the window's thread prints "pointer SHAPE"
// (the override cursor's Qt shape, -1 for none). When the edit is installed
// it prints "done FRAMES" and ends with status 0; 1 when the file did not
// open in time.
#include "app/document/EditorViewFactory.h"
#include "app/shell/AppDelegate.h"
#include "platform/observation/NotificationCenter.h"
#include "platform/threads/Dispatch.h"
#include "platform/threads/LongWork.h"
#include "settings/ThemeStore.h"

#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

void say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setQuitOnLastWindowClosed(false);
    zorv::ThemeStore& themes = zorv::ThemeStore::createShared();
    zorv::AppDelegate::Options options;
    options.editorFactory = zorv::editorViewFactory(themes, zorv::platform::NotificationCenter::shared());
    options.startAudioDevices = false;
    options.terminate = [] {};
    zorv::AppDelegate delegate(std::move(options));
    delegate.finishLaunching({argv[1]});

    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        const auto& documents = delegate.documents().documents();
        QWidget* shown = documents.empty() || !documents.front()->window() ? nullptr
                                                                           : documents.front()->window()->widget();
        if (shown && shown->isVisible())
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    const auto& documents = delegate.documents().documents();
    if (documents.empty() || !documents.front()->window())
        return 1;
    zorv::AudioDocument& document = *documents.front();
    say("window " + std::to_string(document.window()->widget()->winId()));

    zorv::platform::setLongWorkTestHook([] {
        say("working");
        std::string line;
        std::getline(std::cin, line);
    });
    QTimer::singleShot(0, [] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        say("pointer " + std::to_string(cursor ? int(cursor->shape()) : -1));
    });
    zorv::AudioEditorModel& model = document.model();
    model.openStretchDialog();
    model.stretchTimePercent.set(90);
    model.confirmDialog();
    say("done " + std::to_string(model.buffer.peek().frameCount()));
    zorv::platform::setLongWorkTestHook(nullptr);
    zorv::platform::waitForBackgroundWork();
    return 0;
}
