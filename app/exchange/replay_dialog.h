// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QDoubleSpinBox;
class QLineEdit;

// "Replay capture": the capture file to play and the speed to play it at (1 as recorded, 2
// twice as fast, 0.5 half as fast, 0 as fast as the window takes them).
class ReplayDialog : public QDialog {
public:
    explicit ReplayDialog(QWidget* parent);

    QString Path() const;
    double Speed() const;

    QLineEdit* File;
    QDoubleSpinBox* SpeedBox;
};
