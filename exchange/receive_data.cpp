// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/exchange_handlers.h"

#include "app/display_base.h"
#include "app/form1.h"
#include "app/frame_paced_text.h"
#include "text/ansi_text.h"
#include "text/block_text.h"
#include "waveform/window_plot.h"

#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

// The caption stays as it is while blocks keep coming in one display: setting a line edit's
// text, even the same, clears its selection and repaints it.
void ShowCaption(QLineEdit& edit, const QString& caption) {
    if (edit.text() != caption)
        edit.setText(caption);
}

} // namespace

void Comm1ReceiveData(TForm1& form, WaveDisplay& display, const std::uint8_t* buffer,
                      std::uint16_t bufferLength) {
    const WaveMode waveMode = ReadWaveMode(form);
    // A range that does not convert drops the block before anything changes.
    const WaveLimits range = ReadWaveLimits(form);

    auto& area = form.State.ByteArea;
    const std::size_t length = std::min<std::size_t>(bufferLength, area.size());
    std::copy_n(buffer, length, area.begin());
    PlotBlock(form, display, waveMode, range, std::span(area.data(), length),
              form.Profile().dealsChannels);

    if (IsCharacterForm(form.Button6->text())) {
        ShowCaption(*form.Edit3, QStringLiteral("Receive Data By COM-10"));
        form.ReceiveArea->Show(DecodeAnsi(area.data(), length));
    } else {
        ShowCaption(*form.Edit3, QStringLiteral("Receive Data By COM-16"));
        form.ReceiveArea->Show(HexForm(area.data(), length));
    }
    std::fill_n(area.begin(), length, 0);
}
