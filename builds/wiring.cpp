#include "builds/wiring.h"

#include "app/connect_handler.h"
#include "app/display_base.h"
#include "app/error_report.h"
#include "app/form1.h"
#include "app/form2.h"
#include "app/selector.h"
#include "app/window_handlers.h"
#include "calculator/calculator_handlers.h"
#include "builds/program.h"
#include "exchange/capture_handlers.h"
#include "exchange/exchange_handlers.h"
#include "port/port_handlers.h"
#include "port/port_waiter.h"
#include "waveform/channel_buttons.h"
#include "waveform/wave_buttons.h"

#include <QLineEdit>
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

} // namespace

void ConnectControls(Program& program) {
    TForm1& form = program.Form1;
    TForm2& notices = program.Form2;
    WaveDisplay& wave = program.Wave;
    PortWaiter& waiter = program.Waiter;
    CaptureWriter& capture = program.Capture;
    CaptureReplay& replay = program.Replay;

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
    ConnectClick(form.Button10, [&form] { Button10Click(form); });
    ConnectClick(form.Button11, [&form, &waiter] { Button11Click(form, waiter); });
    ConnectChange(form.ComboBox1, [&form] { ComboBox1Change(form); });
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

    // Sending, receiving and the area sums.
    ConnectClick(form.Button12, [&form, &capture] { Button12Click(form, capture); });
    ConnectClick(form.Button13, [&form] { Button13Click(form); });
    ConnectTimeout(form.Timer1, [&form] { Timer1Timer(form); });
    form.Comm1.OnReceiveData = [&form, &wave, &capture](TComm& comm, const std::uint8_t* buffer,
                                                        std::uint16_t length) {
        CaptureReceived(capture, comm, buffer, length);
        RunHandler([&] { Comm1ReceiveData(form, wave, buffer, length); });
    };

    // Capture and replay, from the Receive Data Area's context menu.
    form.Edit5->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(form.Edit5, &QWidget::customContextMenuRequested, form.Edit5,
                     [&form, &capture, &replay](const QPoint& at) {
                         RunHandler([&] { ReceiveAreaMenu(form, capture, replay, at); });
                     });
    QObject::connect(&capture, &CaptureWriter::Failed, &capture, &CaptureFailed);
    QObject::connect(&replay, &CaptureReplay::Failed, &replay, &ReplayFailed);
    replay.SetDeliver([&form, &wave](const CaptureRecord& received) {
        RunHandler([&] { ReplayBlock(form, wave, received); });
    });

    // The chart.
    ConnectChartButtons(form, wave);
}
