// A document window doing a long edit, for the tests that watch it from
// another X client (started as a process of its own on an X display):
//
//   zorv_long_edit_probe FILE [FILE…]
//
// It opens each FILE in a document window of its own as the editor does and
// prints "window ID" (the top-level window's X id, decimal) for each, in the
// order of the files, once every window is shown. It then reads lines on its
// standard input, each a command and, where it names a document, maybe its
// number after a space ("hash 1": the second file's), the first file's
// (0) where none is given:
//   "edit"  runs Pitch/Time at 90 % on the whole file as long work, held on
//           the work's thread: the work prints "working" and waits for the
//           line "go" before it goes on. The first turn of the window's loop
//           after the edit started prints "pointer SHAPE" (the override
//           cursor's Qt shape, -1 for none); once the edit is installed it
//           prints "done FRAMES STEPS HASH" (the audio's frames, the undo
//           steps, the FNV-1a hash of its samples' bytes in hexadecimal).
//   "reverse" does the same with Reverse on the whole file, an edit with no
//           dialog around it.
//   "steps" prints "steps STEPS" (the undo steps now).
//   "select" runs Select All, then prints "selected".
//   "state" prints "state STEPS ZOOM MIDDLE" (the undo steps, the zoom
//           factor, the sample of the first channel at the middle frame),
//           or "state busy" while long work runs.
//   "hash"  prints "hash STEPS HASH" (the undo steps, the hash of the audio
//           as "done" gives it), or "hash busy" while long work runs.
//   "edited" prints "edited 1" when the document has changes not saved,
//           else "edited 0", or "edited busy" while long work runs.
//   "modified" prints "modified 1" while the window's title marks the
//           document as changed, else "modified 0".
//   "panel" prints "panel 1" while a file panel is shown, else "panel 0".
//   "accept NAME" types NAME in the name field of the file panel shown and
//           accepts it, then prints "accepted" (or "panel 0" when none is
//           shown).
//   "popup" prints "popup TITLE", the title of the menu dropped down, or
//           "popup -" when none is.
//   "change" reverses the document's audio (as Shift+R does), then prints
//           "changed".
//   "dialogs" prints "dialogs COUNT ACTIVE FOCUS": the dialogs shown, 1 when
//           one of them is the active window (else 0), and the text of the
//           button with the keyboard's focus, its spaces as "_" ("-" for
//           no button).
//   "ended" prints "ended 1" once the application was told to end (Quit
//           went through), else "ended 0".
//   "active" prints "active ID", the X id of the active window (decimal),
//           or "active -" when none is.
//   "over"  prints "over ID", the X id of the window a dialog shown is
//           over (decimal), or "over -" when no dialog over a window is shown.
//   "quit"  ends it with status 0.
// It ends with status 1 when the file did not open in time.
#include "app/shell/EditorViewFactory.h"
#include "app/shell/AppDelegate.h"
#include "app/saving/SavePanelFields.h"
#include "platform/observation/NotificationCenter.h"
#include "platform/threads/Dispatch.h"
#include "platform/threads/LongWork.h"
#include "settings/ThemeStore.h"
#include "support/probe/SampleHash.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QMenu>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace {

void say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// The next line on the standard input, read a byte at a time so that nothing
// after it is taken; empty at its end.
std::string readLine()
{
    std::string line;
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setQuitOnLastWindowClosed(false);
    zorv::ThemeStore& themes = zorv::ThemeStore::createShared();
    zorv::AppDelegate::Options options;
    options.editorFactory = zorv::editorViewFactory(themes, zorv::platform::NotificationCenter::shared());
    options.startAudioDevices = false;
    bool ended = false;
    options.terminate = [&ended] { ended = true; };
    zorv::AppDelegate delegate(std::move(options));

    const std::vector<std::filesystem::path> files(argv + 1, argv + argc);
    delegate.finishLaunching(files);

    // The document of a file once its window is shown.
    auto shownDocument = [&](const std::filesystem::path& file) -> zorv::AudioDocument* {
        for (const auto& document : delegate.documents().documents()) {
            std::error_code unreadable;
            if (!document->fileURL() || !std::filesystem::equivalent(*document->fileURL(), file, unreadable)
                || !document->window())
                continue;
            QWidget* shown = document->window()->widget();
            return shown->windowHandle() && shown->windowHandle()->isExposed() ? document.get() : nullptr;
        }
        return nullptr;
    };
    std::vector<zorv::AudioDocument*> documents;
    // As long as the test waits for the windows (ProbeWindowUnderXTest.h):
    // a ten-minute file under the sanitizers on a busy machine takes a while.
    const QDeadlineTimer deadline(120000);
    while (documents.size() < files.size() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        documents.clear();
        for (const auto& file : files)
            if (zorv::AudioDocument* document = shownDocument(file))
                documents.push_back(document);
    }
    if (documents.size() < files.size())
        return 1;
    for (zorv::AudioDocument* document : documents)
        say("window " + std::to_string(document->window()->widget()->window()->winId()));

    // Held only for the edits asked for as such: other edits run as usual.
    const auto holdWork = [] {
        say("working");
        // Goes on at the input's end too: a probe whose test is gone ends.
        for (std::string line = readLine(); line != "go" && !line.empty(); line = readLine()) {
        }
    };
    auto stepsOf = [](zorv::AudioEditorModel& model) { return std::to_string(model.undoStack.peek().size()); };

    auto shownPanel = []() -> QFileDialog* {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* panel = qobject_cast<QFileDialog*>(widget); panel && panel->isVisible())
                return panel;
        return nullptr;
    };

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::string command = readLine();
        // The document named after the command, the first where none is.
        std::size_t index = 0;
        if (const std::size_t space = command.rfind(' ');
            space != std::string::npos && command.find_first_not_of("0123456789", space + 1) == std::string::npos) {
            index = std::stoul(command.substr(space + 1));
            command.resize(space);
        }
        // The commands that name no document, told once the documents may
        // have closed (Quit went through) too.
        if (command == "quit" || command.empty()) {
            QCoreApplication::exit(0);
            return;
        }
        if (command == "dialogs") {
            int shown = 0;
            bool active = false;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (qobject_cast<QDialog*>(widget) && widget->isVisible()) {
                    ++shown;
                    active |= widget == QApplication::activeWindow();
                }
            const auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
            const std::string focus = button ? button->text().replace(QLatin1Char(' '), QLatin1Char('_')).toStdString() : "-";
            say("dialogs " + std::to_string(shown) + (active ? " 1 " : " 0 ") + focus);
            return;
        }
        if (command == "active") {
            QWidget* active = QApplication::activeWindow();
            say("active " + (active ? std::to_string(active->winId()) : std::string("-")));
            return;
        }
        if (command == "over") {
            std::string over = "-";
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (qobject_cast<QDialog*>(widget) && widget->isVisible() && widget->parentWidget())
                    over = std::to_string(widget->parentWidget()->window()->winId());
            say("over " + over);
            return;
        }
        if (command == "ended") {
            say(std::string("ended ") + (ended ? "1" : "0"));
            return;
        }
        if (index >= documents.size()) {
            say("no document " + std::to_string(index));
            return;
        }
        zorv::AudioDocument& document = *documents[index];
        zorv::AudioEditorModel& model = document.model();
        QWidget* window = document.window()->widget();
        const auto steps = [&] { return stepsOf(model); };
        if (command == "steps") {
            say("steps " + steps());
        } else if (command == "select") {
            document.perform(zorv::EditorCommand::selectAll);
            say("selected");
        } else if (command == "hash") {
            say("hash "
                + (zorv::platform::longWorkRunning()
                       ? std::string("busy")
                       : steps() + " " + zorv::test::sampleHash(model.buffer.peek().samples())));
        } else if (command == "edited") {
            say(std::string("edited ")
                + (zorv::platform::longWorkRunning() ? "busy" : document.isDocumentEdited() ? "1" : "0"));
        } else if (command == "modified") {
            say(std::string("modified ") + (window->window()->isWindowModified() ? "1" : "0"));
        } else if (command == "panel") {
            say(std::string("panel ") + (shownPanel() ? "1" : "0"));
        } else if (command.starts_with("accept ")) {
            QFileDialog* panel = shownPanel();
            if (!panel) {
                say("panel 0");
                return;
            }
            const std::string name = command.substr(std::string_view("accept ").size());
            zorv::SavePanelFields::setName(*panel, QString::fromStdString(name));
            say("accepted");
            static_cast<QDialog*>(panel)->accept(); // as its Save button does
        } else if (command == "popup") {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            say("popup " + (menu ? menu->title().toStdString() : std::string("-")));
        } else if (command == "change") {
            model.reverse();
            say("changed");
        } else if (command == "state") {
            if (zorv::platform::longWorkRunning()) {
                say("state busy");
                return;
            }
            const zorv::AudioEditorBuffer& audio = model.buffer.peek();
            const float middle = audio.isEmpty() ? 0.0F : audio.sample(audio.frameCount() / 2, 0);
            say("state " + steps() + " " + std::to_string(model.zoom.peek()) + " " + std::to_string(middle));
        } else if (command == "edit" || command == "reverse") {
            // The work's hook reads the standard input from here on.
            input.setEnabled(false);
            zorv::platform::setLongWorkTestHook(holdWork);
            QTimer::singleShot(0, [] {
                const QCursor* cursor = QGuiApplication::overrideCursor();
                say("pointer " + std::to_string(cursor ? int(cursor->shape()) : -1));
            });
            if (command == "reverse") {
                model.reverse();
            } else {
                model.openStretchDialog();
                model.stretchMode.set(zorv::AudioEditorModel::StretchMode::clean);
                model.stretchTimePercent.set(90);
                model.confirmDialog();
            }
            const zorv::AudioEditorBuffer& result = model.buffer.peek();
            say("done " + std::to_string(result.frameCount()) + " " + steps() + " " + zorv::test::sampleHash(result.samples()));
            zorv::platform::setLongWorkTestHook(nullptr);
            input.setEnabled(true);
        }
    });
    const int status = QCoreApplication::exec();
    zorv::platform::setLongWorkTestHook(nullptr);
    zorv::platform::waitForBackgroundWork();
    return status;
}
