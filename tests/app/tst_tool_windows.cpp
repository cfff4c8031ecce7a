// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/exchange/area_checksums_window.h"
#include "app/exchange/send_tools.h"
#include "app/exchange/traffic_log_window.h"
#include "app/form1.h"
#include "app/port/port_status_window.h"
#include "builds/build_profiles.h"
#include "builds/program.h"
#include "tests/support/beep_counter.h"
#include "tests/support/child_program.h"
#include "tests/support/sanitizer_build.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

// The tool windows as a user sees them under a window manager: an X server (Xvfb) and openbox of
// the test's own, the real main window on the xcb platform there, maximized as it starts, and
// real clicks and keys through the X server (xdotool). What the window manager made of the
// windows is read back from the X server (xprop, xwininfo), not from Qt. Without those programs
// the test is skipped; installed, they must start.

namespace {

// The longest a window manager or an X utility may take to answer: a wide margin for a loaded
// machine, as the checks wait only as long as the answer takes.
const int WaitMs = ScaledForBuild(10000, 30000);

using WindowId = quint64;

// Runs an X client on the test's display to its end: what it wrote, or nothing when it failed.
std::optional<QString> RunToEnd(const QString& program, const QStringList& arguments) {
    ChildProgram child;
    if (!child.Start(program, arguments) || child.WaitForExit(WaitMs) != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(child.Output());
}

QString Xprop(const QStringList& arguments) {
    return RunToEnd(QStringLiteral("xprop"), QStringList{QStringLiteral("-notype")} + arguments)
        .value_or(QString());
}

bool Xdotool(const QStringList& arguments) {
    return RunToEnd(QStringLiteral("xdotool"), arguments).has_value();
}

QString IdArgument(WindowId id) {
    return QString::number(id);
}

// The windows a property of type WINDOW names: "NAME: window id # 0x400006, 0x400010".
std::vector<WindowId> WindowsOf(const QString& xpropLine) {
    std::vector<WindowId> ids;
    const qsizetype hash = xpropLine.indexOf(u'#');
    if (hash < 0)
        return ids;
    for (const QString& id : xpropLine.mid(hash + 1).split(u',', Qt::SkipEmptyParts))
        ids.push_back(id.trimmed().toULongLong(nullptr, 0));
    return ids;
}

std::vector<WindowId> RootWindows(const char* property) {
    return WindowsOf(Xprop({QStringLiteral("-root"), QString::fromLatin1(property)}));
}

// The windows the window manager manages, from the bottom of the stack to its top.
std::vector<WindowId> Stacking() {
    return RootWindows("_NET_CLIENT_LIST_STACKING");
}

bool Managed(WindowId id) {
    return std::ranges::count(Stacking(), id) == 1;
}

// Whether the window manager stacks `upper` above `lower`.
bool Above(WindowId upper, WindowId lower) {
    const std::vector<WindowId> stack = Stacking();
    const auto at = [&stack](WindowId id) { return std::ranges::find(stack, id) - stack.begin(); };
    return at(upper) < std::ssize(stack) && at(lower) < at(upper);
}

WindowId ActiveWindow() {
    const std::vector<WindowId> active = RootWindows("_NET_ACTIVE_WINDOW");
    return active.empty() ? 0 : active.front();
}

QString WindowProperty(WindowId id, const char* property) {
    return Xprop({QStringLiteral("-id"), IdArgument(id), QString::fromLatin1(property)});
}

WindowId TransientFor(WindowId id) {
    const std::vector<WindowId> owner = WindowsOf(WindowProperty(id, "WM_TRANSIENT_FOR"));
    return owner.empty() ? 0 : owner.front();
}

// "Normal" or "Iconic", as the window manager set it.
QString WindowState(WindowId id) {
    static const QRegularExpression state(QStringLiteral("window state: (\\w+)"));
    return state.match(WindowProperty(id, "WM_STATE")).captured(1);
}

// Where the window's own area is on the screen, and its size, as the X server has it.
QRect ScreenGeometry(WindowId id) {
    const QString info =
        RunToEnd(QStringLiteral("xwininfo"), {QStringLiteral("-id"), IdArgument(id)})
            .value_or(QString());
    const auto value = [&info](const char* name) {
        const QRegularExpression line(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(name)));
        return line.match(info).captured(1).toInt();
    };
    return {value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
            value("Height")};
}

// A real click of the first button at the middle of `widget`, through the X server.
bool ClickInto(const QWidget& widget) {
    const QPoint at = widget.mapToGlobal(widget.rect().center());
    return Xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

// An X server and a window manager of the test's own, each in a process group of its own that
// ends with it, and no session bus.
class ManagedDisplay {
public:
    // What the test needs that is not installed; empty when everything is.
    static QString Missing() {
        for (const char* program : {"Xvfb", "openbox", "xdotool", "xprop", "xwininfo"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
                return QStringLiteral("needs Xvfb, openbox, xdotool, xprop and xwininfo (Debian "
                                      "packages xvfb, openbox, xdotool, x11-utils)");
        }
        return {};
    }

    // Starts the server on a display it picks, which becomes this process's display (DISPLAY),
    // and the window manager on it. Empty when both run; otherwise what went wrong.
    QString Start() {
        // The server picks a free display and writes its number once it takes clients: tests
        // that run at the same time take a display each.
        if (!m_server.Start(QStringLiteral("Xvfb"),
                            {QStringLiteral("-displayfd"), QStringLiteral("1"),
                             QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                             QStringLiteral("-screen"), QStringLiteral("0"),
                             QStringLiteral("1280x1024x24")}))
            return QStringLiteral("Xvfb did not start");
        static const QRegularExpression number(QStringLiteral("^(\\d+)\n"),
                                               QRegularExpression::MultilineOption);
        QElapsedTimer waited;
        waited.start();
        QRegularExpressionMatch display;
        while (!(display = number.match(QString::fromLocal8Bit(m_server.Output(50)))).hasMatch()) {
            if (waited.elapsed() > WaitMs)
                return QStringLiteral("Xvfb took no display: ") + m_server.Output();
        }
        qputenv("DISPLAY", ":" + display.captured(1).toLatin1());
        // On xcb Qt asks the session bus for the accessibility bus. Without a session bus
        // address D-Bus tries to launch a bus for the display, and a failed launch leaks a buffer
        // that the sanitizer build reports; where no bus listens, the question fails at once.
        qputenv("DBUS_SESSION_BUS_ADDRESS",
                "unix:path=" + QFile::encodeName(m_folders.filePath(QStringLiteral("no-bus"))));

        // Openbox's own defaults, whatever the account's configuration is.
        QProcessEnvironment folders;
        folders.insert(QStringLiteral("XDG_CONFIG_HOME"), m_folders.path());
        folders.insert(QStringLiteral("XDG_CACHE_HOME"), m_folders.path());
        const auto startManager = [this, &folders] {
            m_manager = std::make_unique<ChildProgram>();
            return m_manager->Start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")},
                                    folders);
        };
        if (!startManager())
            return QStringLiteral("openbox did not start");
        while (RootWindows("_NET_SUPPORTING_WM_CHECK").empty()) {
            if (waited.elapsed() > WaitMs)
                return QStringLiteral("openbox did not take the display: ") + m_manager->Output();
            // On a loaded machine openbox has once failed to open a display that Xvfb had just
            // said it serves: it is started again while there is time.
            if (m_manager->WaitForExit(0) != -1 && !startManager())
                return QStringLiteral("openbox did not start again");
            QThread::msleep(20);
        }
        return {};
    }

private:
    ChildProgram m_server;
    QTemporaryDir m_folders;
    std::unique_ptr<ChildProgram> m_manager;
};

enum class Tool { TrafficLog, SendTools, Checksums, PortStatus };

} // namespace

Q_DECLARE_METATYPE(Tool)

class TestToolWindows : public QObject {
    Q_OBJECT
public:
    TestToolWindows(QString missing, QString failed)
        : m_missing(std::move(missing)), m_failed(std::move(failed)) {}

private slots:
    void initTestCase() {
        if (!m_missing.isEmpty())
            QSKIP(qPrintable(m_missing));
        if (!m_failed.isEmpty())
            QFAIL(qPrintable(m_failed));
        m_program = std::make_unique<Program>(MultiChannelBuild());
        Form().ShowMaximizedAtStart();
        QTRY_VERIFY_WITH_TIMEOUT(Managed(MainWindow()), WaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(WindowProperty(MainWindow(), "_NET_WM_STATE")
                                     .contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT")),
                                 WaitMs);
    }
    void cleanupTestCase() { m_program.reset(); }

    // Each tool window belongs to the main window: it stays above it when the user clicks into
    // the main window, and closed and opened again it comes back where the user put it, at the
    // size the user gave it.
    void staysAboveAndComesBack_data() {
        QTest::addColumn<Tool>("tool");
        QTest::newRow("traffic log") << Tool::TrafficLog;
        QTest::newRow("send tools") << Tool::SendTools;
        QTest::newRow("checksums") << Tool::Checksums;
        QTest::newRow("port status") << Tool::PortStatus;
    }
    void staysAboveAndComesBack() {
        QFETCH(Tool, tool);
        QWidget& window = WindowOf(tool);
        const WindowId shown = Open(tool);
        QVERIFY(shown != 0);
        QCOMPARE(TransientFor(shown), MainWindow());

        // Put aside, a little larger, away from the Send Data Area.
        const QSize larger = ScreenGeometry(shown).size() + QSize(40, 30);
        QVERIFY(Xdotool({QStringLiteral("windowmove"), IdArgument(shown), QStringLiteral("40"),
                         QStringLiteral("330")}));
        QVERIFY(Xdotool({QStringLiteral("windowsize"), IdArgument(shown),
                         QString::number(larger.width()), QString::number(larger.height())}));
        QTRY_COMPARE_WITH_TIMEOUT(ScreenGeometry(shown), QRect(QPoint(40, 330), larger), WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(window.size(), larger, WaitMs);
        const QRect placed = ScreenGeometry(shown);

        QVERIFY(!Form().Edit4->hasFocus());
        QVERIFY(ClickInto(*Form().Edit4));
        // The click went through the window manager (which raises what is clicked) to the area.
        QTRY_VERIFY_WITH_TIMEOUT(Form().Edit4->hasFocus(), WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(ActiveWindow(), MainWindow(), WaitMs);
        QVERIFY(Above(shown, MainWindow()));

        window.close();
        QTRY_VERIFY_WITH_TIMEOUT(!Managed(shown), WaitMs);
        const WindowId again = Open(tool);
        QVERIFY(again != 0);
        QTRY_COMPARE_WITH_TIMEOUT(ScreenGeometry(again), placed, WaitMs);
        QCOMPARE(TransientFor(again), MainWindow());
        QVERIFY(Above(again, MainWindow()));
        window.close();
        QTRY_VERIFY_WITH_TIMEOUT(!Managed(again), WaitMs);
    }

    // Minimized with the main window, and back with it.
    void minimizedWithMainWindow() {
        const std::vector<WindowId> tools = OpenAll();
        QVERIFY(!std::ranges::count(tools, 0));
        QVERIFY(Xdotool({QStringLiteral("windowminimize"), IdArgument(MainWindow())}));
        for (WindowId tool : tools)
            QTRY_COMPARE_WITH_TIMEOUT(WindowState(tool), QStringLiteral("Iconic"), WaitMs);
        QVERIFY(Xdotool({QStringLiteral("windowactivate"), IdArgument(MainWindow())}));
        for (WindowId tool : tools) {
            QTRY_COMPARE_WITH_TIMEOUT(WindowState(tool), QStringLiteral("Normal"), WaitMs);
            QVERIFY(Above(tool, MainWindow()));
        }
    }

    // Exit from the keyboard (Escape) with every tool window open ends the program, and the
    // tool windows go with the main window. Last: the main window does not come back.
    void closeWithMainWindow() {
        const std::vector<WindowId> tools = OpenAll();
        QVERIFY(!std::ranges::count(tools, 0));
        QVERIFY(Xdotool({QStringLiteral("windowactivate"), IdArgument(MainWindow())}));
        QTRY_VERIFY_WITH_TIMEOUT(Form().isActiveWindow(), WaitMs);
        m_beeps.Reset();
        const QObject waiting;
        QTimer::singleShot(0, &waiting, [] {
            Xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        });
        // A tool window that kept the program running would leave it to this.
        QTimer::singleShot(WaitMs, &waiting, [] { QCoreApplication::exit(1); });
        QCOMPARE(QApplication::exec(), 0);
        QCOMPARE(m_beeps.Count(), 1); // Exit's
        for (Tool tool : {Tool::TrafficLog, Tool::SendTools, Tool::Checksums, Tool::PortStatus})
            QVERIFY(!WindowOf(tool).isVisible());
        for (WindowId tool : tools)
            QTRY_VERIFY_WITH_TIMEOUT(!Managed(tool), WaitMs);
    }

private:
    TForm1& Form() { return m_program->Form1; }
    WindowId MainWindow() { return Form().winId(); }

    QWidget& WindowOf(Tool tool) {
        switch (tool) {
        case Tool::TrafficLog:
            return m_program->LogWindow;
        case Tool::SendTools:
            return m_program->Tools.Window;
        case Tool::Checksums:
            return m_program->Tools.Checksums;
        case Tool::PortStatus:
            return m_program->PortStatus;
        }
        return Form();
    }

    // Opens the window as its menu entry does, and waits until the window manager has it in
    // front: its window.
    WindowId Open(Tool tool) {
        switch (tool) {
        case Tool::TrafficLog:
            m_program->LogWindow.ShowLog();
            break;
        case Tool::SendTools:
            m_program->Tools.Window.ShowTools();
            break;
        case Tool::Checksums:
            m_program->Tools.Checksums.ShowChecksums(QStringLiteral("Send Data Area"), true,
                                                     {0x31, 0x32, 0x33});
            break;
        case Tool::PortStatus:
            m_program->PortStatus.ShowStatus();
            break;
        }
        const WindowId id = WindowOf(tool).winId();
        if (!QTest::qWaitFor([id] { return Managed(id) && ActiveWindow() == id; }, WaitMs))
            return 0;
        return id;
    }

    std::vector<WindowId> OpenAll() {
        std::vector<WindowId> ids;
        for (Tool tool : {Tool::TrafficLog, Tool::SendTools, Tool::Checksums, Tool::PortStatus})
            ids.push_back(Open(tool));
        return ids;
    }

    QString m_missing;
    QString m_failed;
    BeepCounter m_beeps;
    std::unique_ptr<Program> m_program;
};

int main(int argc, char** argv) {
    // The display outlives the application, which holds a connection to it.
    ManagedDisplay display;
    const QString missing = ManagedDisplay::Missing();
    const QString failed = missing.isEmpty() ? display.Start() : QString();
    if (missing.isEmpty() && failed.isEmpty())
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    TestToolWindows test(missing, failed);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tool_windows.moc"
