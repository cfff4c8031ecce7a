// SPDX-License-Identifier: GPL-3.0-or-later
#include "builds/wiring.h"

#include "app/connect_handler.h"
#include "app/display_base.h"
#include "app/error_report.h"
#include "app/exchange/traffic_log_handlers.h"
#include "app/exchange/traffic_path.h"
#include "app/form1.h"
#include "app/form2.h"
#include "app/port_state.h"
#include "app/port_status_window.h"
#include "app/selector.h"
#include "app/window_handlers.h"
#include "calculator/calculator_handlers.h"
#include "builds/program.h"
#include "exchange/capture_handlers.h"
#include "exchange/exchange_handlers.h"
#include "port/port_handlers.h"
#include "port/port_status_handlers.h"
#include "port/port_waiter.h"
#include "waveform/channel_buttons.h"
#include "waveform/chart_menu.h"
#include "waveform/wave_buttons.h"

#include <QChartView>
#include <QCheckBox>
#include <QLineEdit>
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

// Shows a context menu made on request at a position of a widget's own coordinates.
void ConnectContextMenu(QWidget* widget, std::function<QMenu*()> makeMenu) {
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(widget, &QWidget::customContextMenuRequested, widget,
                     [widget, makeMenu = std::move(makeMenu)](const QPoint& pos) {
                         QMenu* menu = makeMenu();
                         menu->setAttribute(Qt::WA_DeleteOnClose);
                         menu->popup(widget->mapToGlobal(pos));
                     });
}

// The chart's context menu: pause, zoom, save and export. The position a chart view reports is
// its viewport's.
void ConnectChartMenu(TForm1& form, WaveDisplay& wave) {
    QChartView* chart = form.Chart1;
    chart->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(chart, &QWidget::customContextMenuRequested, chart,
                     [&form, &wave, chart](const QPoint& pos) {
                         CreateChartMenu(form, wave)->popup(chart->viewport()->mapToGlobal(pos));
                     });
}

// The port status window: opened from the context menus of Close COM and of the port selector
// (after the selector's own editing entries); its switches, its break and the modem lines.
void ConnectPortStatus(TForm1& form, PortStatusWindow& status) {
    ConnectContextMenu(form.Button11, [&form, &status] {
        auto* menu = new QMenu(form.Button11);
        AddPortStatusEntry(*menu, status);
        return menu;
    });
    QLineEdit* portText = form.ComboBox1->lineEdit();
    ConnectContextMenu(portText, [portText, &status] {
        QMenu* menu = portText->createStandardContextMenu();
        menu->addSeparator();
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

} // namespace

void ConnectControls(Program& program) {
    TForm1& form = program.Form1;
    TForm2& notices = program.Form2;
    WaveDisplay& wave = program.Wave;
    PortWaiter& waiter = program.Waiter;
    CaptureWriter& capture = program.Capture;
    CaptureReplay& replay = program.Replay;
    PortStatusWindow& status = program.PortStatus;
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
    ConnectClick(notices.Button1, [&notices] { Button1Click(notices); });

    // The port.
    // The traffic log begins anew when Open COM has opened the port.
    ConnectClick(form.Button10, [&form, &traffic] {
        const bool wasOpen = IsSessionOpen(form);
        Button10Click(form);
        if (!wasOpen && IsSessionOpen(form))
            traffic.Begin();
    });
    ConnectClick(form.Button11, [&form, &waiter] { Button11Click(form, waiter); });
    ConnectChange(form.ComboBox1, [&form, &waiter] { ComboBox1Change(form, waiter); });
    ConnectChange(form.ComboBox2, [&form] { ComboBox2Change(form); });
    ConnectChange(form.ComboBox3, [&form] { ComboBox3Change(form); });
    ConnectChange(form.ComboBox4, [&form] { ComboBox4Change(form); });
    ConnectChange(form.ComboBox5, [&form] { ComboBox5Change(form); });
    QObject::connect(form.ComboBox1, &Selector::AboutToShowList, form.ComboBox1,
                     [&form] { ShowPortDevices(form); });
    ShowPortDevices(form);
    form.Comm1.OnRequestHangup = [&form, &waiter](TComm&) {
        RunHandler([&] { Comm1RequestHangup(form, waiter); });
    };
    ConnectPortStatus(form, status);

    // Sending, receiving and the area sums: every block goes the traffic's one way, with the
    // number and time the port gave it.
    ConnectClick(form.Button12, [&form, sent = traffic.HandOver()] { Button12Click(form, sent); });
    ConnectClick(form.Button13, [&form] { Button13Click(form); });
    ConnectTimeout(form.Timer1, [&form] { Timer1Timer(form); });
    form.Comm1.OnReceiveData = [&traffic](TComm& comm, const std::uint8_t* buffer,
                                          std::uint16_t length) {
        const ReceivedBlock& block = comm.LastReceivedBlock();
        RunHandler([&] {
            traffic.Pass({TrafficDirection::Received, block.number, block.time.wallUs,
                          block.time.monotonicUs, {buffer, length}});
        });
    };

    // Capture, replay and the traffic log, from the Receive Data Area's context menu.
    ConnectContextMenu(form.Edit5, [&form, &capture, &replay, &log = program.LogWindow] {
        QMenu* menu = CreateReceiveAreaMenu(form, capture, replay);
        AddTrafficLogEntry(*menu, log);
        return menu;
    });
    QObject::connect(&capture, &CaptureWriter::Failed, &capture,
                     [](const QString& path, const QString& reason) {
                         RunHandler([&] { CaptureFailed(path, reason); });
                     });
    QObject::connect(&replay, &CaptureReplay::Failed, &replay,
                     [](const QString& file, qint64 line, const QString& problem) {
                         RunHandler([&] { ReplayFailed(file, line, problem); });
                     });
    QObject::connect(&replay, &CaptureReplay::Started, &replay, [&traffic] { traffic.Begin(); });
    replay.SetDeliver([&traffic, &replay](const CaptureRecord& line, std::uint64_t number) {
        RunHandler([&] { traffic.PassReplayed(line, number, replay); });
    });

    // The chart.
    ConnectChartButtons(form, wave);
    ConnectChartMenu(form, wave);
}
