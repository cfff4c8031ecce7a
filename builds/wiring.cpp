// SPDX-License-Identifier: GPL-3.0-or-later
#include "builds/wiring.h"

#include "app/calculator/calculator_handlers.h"
#include "app/common/connect_handler.h"
#include "app/common/context_menu.h"
#include "app/common/error_report.h"
#include "app/common/selector.h"
#include "app/display_base.h"
#include "app/exchange/answer_rules_window.h"
#include "app/exchange/area_sums.h"
#include "app/exchange/capture_handlers.h"
#include "app/exchange/receive_data.h"
#include "app/exchange/send_data.h"
#include "app/exchange/send_tools.h"
#include "app/exchange/send_tools_handlers.h"
#include "app/exchange/traffic_log_handlers.h"
#include "app/exchange/traffic_path.h"
#include "app/form1.h"
#include "app/form2.h"
#include "app/port/port_handlers.h"
#include "app/port/port_status_handlers.h"
#include "app/port/port_status_window.h"
#include "app/port/port_waiter.h"
#include "app/waveform/channel_buttons.h"
#include "app/waveform/chart_menu.h"
#include "app/waveform/wave_buttons.h"
#include "app/window_handlers.h"
#include "builds/program.h"
#include "serial/named_ports.h"
#include "serial/port_names.h"

#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

namespace {

// The chart-area buttons differ by build: each is found by what it does.
void ConnectChartButtons(TForm1& form, WaveDisplay& wave) {
    const auto connect = [&form](ChartButtonRole role, std::function<void()> handler) {
        if (QPushButton* button = form.ChartButton(role))
            ConnectClick(button, std::move(handler));
    };
    connect(ChartButtonRole::SendWave, [&form, &wave] { SendWaveClick(form, wave); });
    connect(ChartButtonRole::ReceiveWave, [&form, &wave] { ReceiveWaveClick(form, wave); });
    connect(ChartButtonRole::GroupLength, [&form] { GroupLengthClick(form); });
    connect(ChartButtonRole::ChannelCount, [&form] { ChannelCountClick(form); });
}

// The port status window: opened from the context menu of Close COM; its switches, its break
// and the modem lines.
void ConnectPortStatus(TForm1& form, PortStatusWindow& status) {
    ConnectContextMenu(form.Button11, [&form, &status] {
        auto* menu = new QMenu(form.Button11);
        AddPortStatusEntry(*menu, status);
        return menu;
    });
    ConnectClick(status.Dtr, [&form, &status] { DtrSwitchClick(form, status); });
    ConnectClick(status.Rts, [&form, &status] { RtsSwitchClick(form, status); });
    ConnectClick(status.SendBreak, [&form, &status] { SendBreakClick(form, status); });
    ConnectTimeout(status.BreakTimer, [&form, &status] { BreakTimerTimer(form, status); });
    form.Comm1.OnModemStateChange = [&status](TComm&, std::uint32_t) {
        status.ModemStateChanged();
    };
}

// The port selector: COM1, COM2, ... stand for the named ports, then the devices found; its
// context menu adds a port and opens the port status window, after its own editing entries.
void ConnectPortSelector(TForm1& form, NamedPorts& ports, PortWaiter& waiter,
                         PortStatusWindow& status) {
    form.Comm1.SetDeviceLister([&ports] { return ports.InComOrder(ListSerialDevices()); });
    ConnectChange(form.ComboBox1, [&form, &waiter] { ComboBox1Change(form, waiter); });
    ConnectListOpening(form.ComboBox1, [&form] { ShowPortDevices(form); });
    QLineEdit* portText = form.ComboBox1->lineEdit();
    ConnectContextMenu(portText, [&form, &ports, portText, &status] {
        QMenu* menu = portText->createStandardContextMenu();
        menu->addSeparator();
        ConnectTriggered(menu->addAction(QStringLiteral("Add port…")),
                         [&form, &ports] { AddPortClick(form, ports); });
        AddPortStatusEntry(*menu, status);
        return menu;
    });
}

// The send tools: opened from the context menus of the Send Data Area and of Send Data; the
// checksums of either data area from its context menu. A repeat or a file stops when the port
// closes or loses its device; the preview follows the area, the display base and the choices.
void ConnectSendTools(TForm1& form, const TrafficHandOver& sent, SendTools& tools) {
    ConnectContextMenu(form.Edit4, [&form, &tools] {
        QMenu* menu = form.Edit4->createStandardContextMenu();
        menu->addSeparator();
        AddAreaChecksumsEntry(*menu, form, tools, DataArea::Send);
        AddSendToolsEntry(*menu, form, tools);
        return menu;
    });
    ConnectContextMenu(form.Button12, [&form, &tools] {
        auto* menu = new QMenu(form.Button12);
        AddSendToolsEntry(*menu, form, tools);
        return menu;
    });

    SendToolsWindow& window = tools.Window;
    ConnectClick(window.Send, [&form, sent, &tools] { SendClick(form, sent, tools); });
    ConnectClick(window.Repeat, [&form, sent, &tools] { RepeatClick(form, sent, tools); });
    ConnectTimeout(window.RepeatTimer,
                   [&form, sent, &tools] { RepeatTimerTimer(form, sent, tools); });
    QObject::connect(window.History, &QListWidget::itemActivated, window.History,
                     [&form, &tools](QListWidgetItem* item) {
                         RunHandler(
                             [&] { HistoryChosen(form, tools, tools.Window.History->row(item)); });
                     });
    ConnectClick(window.SendFile, [&form, sent, &tools] { SendFileClick(form, sent, tools); });
    ConnectClick(window.CancelFile, [&tools] { CancelFileClick(tools); });
    ConnectTimeout(window.FileTimer, [&form, sent, &tools] { FileTimerTimer(form, sent, tools); });

    // After the port's own handlers, which were connected first.
    ConnectClick(form.Button11, [&form, &tools] { SendToolsPortClosed(form, tools); });
    for (QAbstractButton* button : {form.Button6, form.Button10, form.Button11})
        ConnectClick(button, [&form, &tools] { ShowSendPreview(form, tools); });
    for (Selector* selector :
         {form.ComboBox1, form.ComboBox2, form.ComboBox3, form.ComboBox4, form.ComboBox5})
        ConnectChange(selector, [&form, &tools] { SendToolsPortClosed(form, tools); });

    const auto preview = ReportingSlot([&form, &tools] { ShowSendPreview(form, tools); });
    QObject::connect(form.Edit4, &QLineEdit::textChanged, &window, preview);
    QObject::connect(window.LineEndings, &QComboBox::currentIndexChanged, &window, preview);
    QObject::connect(window.Checksums, &QComboBox::currentIndexChanged, &window, preview);
}

} // namespace

void ConnectControls(Program& program) {
    TForm1& form = program.Form1;
    TForm2& notices = program.Form2;
    WaveDisplay& wave = program.Wave;
    PortWaiter& waiter = program.Waiter;
    CaptureWriter& capture = program.Capture;
    CaptureReplay& replay = program.Replay;
    PortStatusWindow& status = program.PortStatus;
    SendTools& tools = program.Tools;
    TrafficPath& traffic = program.Traffic;

    // The calculator.
    ConnectClick(form.Button1, [&form] { Button1Click(form); });
    ConnectClick(form.Button2, [&form] { Button2Click(form); });
    ConnectClick(form.Button3, [&form] { Button3Click(form); });
    ConnectClick(form.Button4, [&form] { Button4Click(form); });
    ConnectClick(form.Button5, [&form] { Button5Click(form); });
    ConnectClick(form.Button7, [&form] { Button7Click(form); });
    ConnectClick(form.Button8, [&form] { Button8Click(form); });

    // The window: About / display base, Exit, and OK of the notice window.
    ConnectClick(form.Button6, [&form] { Button6Click(form); });
    ConnectClick(form.Button9, [&form] { Button9Click(form); });
    ConnectClick(notices.Button1, [&notices] { notices.Button1Click(); });

    // The port.
    ConnectClick(form.Button10, [&form, &traffic] {
        OpenComBeginsLog(form, traffic, [&form] { Button10Click(form); });
    });
    ConnectClick(form.Button11, [&form, &waiter, &traffic, &answers = program.Answers] {
        Button11Click(form, waiter);
        traffic.End(); // what the log's framers held is the last of the stream
        answers.EndStream();
    });
    ConnectPortSelector(form, program.Ports, waiter, status);
    ConnectChange(form.ComboBox2, [&form] { ComboBox2Change(form); });
    ConnectChange(form.ComboBox3, [&form] { ComboBox3Change(form); });
    ConnectChange(form.ComboBox4, [&form] { ComboBox4Change(form); });
    ConnectChange(form.ComboBox5, [&form] { ComboBox5Change(form); });
    form.Comm1.OnOpenResult = [&form, &waiter](TComm&, const PortOpenResult& result) {
        RunHandler([&] { Comm1OpenResult(form, waiter, result); });
    };
    form.Comm1.OnRequestHangup = [&form, &waiter, &tools](TComm&) {
        RunHandler([&] { Comm1RequestHangup(form, waiter); });
        RunHandler([&] { SendToolsDeviceLost(form, tools); });
    };
    ConnectPortStatus(form, status);

    // Sending, receiving and the area sums: every block goes the traffic's one way, with the
    // number and time the port gave it.
    ConnectClick(form.Button12, [&form, sent = traffic.HandOver()] { Button12Click(form, sent); });
    ConnectClick(form.Button13, [&form] { Button13Click(form); });
    ConnectTimeout(form.Timer1, [&form] { Timer1Timer(form); });
    // A block the window could not show is still answered.
    form.Comm1.OnReceiveData = [&traffic, &answers = program.Answers](
                                   TComm& comm, const std::uint8_t* buffer, std::uint16_t length) {
        RunHandler([&] { traffic.PassReceived(comm, buffer, length); });
        RunHandler([&] { answers.BlockPassed(comm.LastReceivedBlock().number); });
    };
    // The answer rules see the bytes as each read brings them, not when their block completes
    // (on a quiet line, a read interval later), while there are rules to answer.
    AnswerResponder& answers = program.Answers;
    const auto tapWhileRules = [&form, &answers] {
        if (answers.Rules().Rules().empty())
            return form.Comm1.SetOnBytesArrived({});
        form.Comm1.SetOnBytesArrived(
            [&answers](TComm& comm, std::span<const std::uint8_t> bytes, BlockTime time) {
                // Of the block being read, the one after the last delivered.
                RunHandler([&] {
                    answers.Received(bytes, comm.Traffic().blocksReceived + 1, time.monotonicUs);
                });
            });
    };
    // While the traffic log cuts received bytes into frames, the rules answer frames.
    QObject::connect(&program.LogWindow, &TrafficLogWindow::FramingChanged, &answers,
                     [&answers, &log = program.LogWindow] {
                         answers.SetFraming(log.FramingOf(TrafficDirection::Received));
                     });
    answers.SetFraming(program.LogWindow.FramingOf(TrafficDirection::Received));
    QObject::connect(&answers, &AnswerResponder::RulesChanged, &answers, tapWhileRules);
    tapWhileRules();
    // A marking rule's rows get notes in the traffic log: the block it matched, and its answer.
    program.Answers.SetRowMarker([&log = program.LogWindow, &traffic](TrafficDirection direction,
                                                                      std::uint64_t number,
                                                                      const QString& rule) {
        if (direction == TrafficDirection::Received)
            log.Note(direction, number, QStringLiteral("matched rule %1").arg(rule));
        else
            log.Note(direction, traffic.LastSend(), QStringLiteral("answer of rule %1").arg(rule));
    });

    // Capture, replay and the traffic log, from the Receive Data Area's context menu.
    ConnectContextMenu(form.Edit5, [&form, &capture, &replay, &tools, &log = program.LogWindow,
                                    &answerWindow = program.AnswerWindow] {
        QMenu* menu = CreateReceiveAreaMenu(form, capture, replay);
        AddTrafficLogEntry(*menu, log);
        AddAnswerRulesEntry(*menu, answerWindow);
        AddAreaChecksumsEntry(*menu, form, tools, DataArea::Receive);
        return menu;
    });
    QObject::connect(&capture, &CaptureWriter::Failed, &capture,
                     [](const QString& path, const QString& reason) {
                         RunHandler([&] { CaptureFailed(path, reason); });
                     });
    QObject::connect(&replay, &CaptureReplay::Failed, &replay,
                     [&traffic](const QString& file, qint64 line, const QString& problem) {
                         RunHandler([&] { traffic.End(); });
                         RunHandler([&] { ReplayFailed(file, line, problem); });
                     });
    QObject::connect(&replay, &CaptureReplay::Started, &replay,
                     [&traffic] { traffic.BeginReplay(); });
    QObject::connect(&replay, &CaptureReplay::Finished, &replay,
                     [&traffic] { RunHandler([&] { traffic.End(); }); });
    replay.SetDeliver([&traffic, &replay](const CaptureRecord& line, std::uint64_t number) {
        RunHandler([&] { traffic.PassReplayed(line, number, replay); });
    });

    ConnectSendTools(form, traffic.HandOver(), tools);

    // The chart.
    ConnectChartButtons(form, wave);
    ConnectContextMenu(form.Chart1, [&form, &wave] { return CreateChartMenu(form, wave); });
}
