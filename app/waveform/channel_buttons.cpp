// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/waveform/channel_buttons.h"

#include "app/form1.h"
#include "waveform/channel_captions.h"

#include <QPushButton>

#include <stdexcept>

namespace {

QPushButton& ChannelButton(const TForm1& form, ChartButtonRole role) {
    QPushButton* button = form.ChartButton(role);
    if (!button)
        throw std::logic_error("this build has no channel buttons");
    return *button;
}

void StepCaption(QPushButton& button, QChar letter) {
    button.setText(NextChannelCaption(button.text(), letter));
}

} // namespace

bool HasChannelButtons(const TForm1& form) {
    return form.ChartButton(ChartButtonRole::GroupLength) &&
           form.ChartButton(ChartButtonRole::ChannelCount);
}

ChannelDealing ReadChannelDealing(const TForm1& form) {
    return {ChannelCaptionNumber(ChannelButton(form, ChartButtonRole::GroupLength).text()),
            ChannelCaptionNumber(ChannelButton(form, ChartButtonRole::ChannelCount).text())};
}

void GroupLengthClick(TForm1& form) {
    StepCaption(ChannelButton(form, ChartButtonRole::GroupLength), u'N');
}

void ChannelCountClick(TForm1& form) {
    StepCaption(ChannelButton(form, ChartButtonRole::ChannelCount), u'S');
}
