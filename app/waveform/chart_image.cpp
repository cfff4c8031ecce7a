// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/waveform/chart_image.h"

#include <QChartView>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <stdexcept>

namespace {

[[noreturn]] void CannotWrite(const QString& path, const QString& reason) {
    throw std::runtime_error(QStringLiteral("Cannot write %1: %2").arg(path, reason).toStdString());
}

} // namespace

ChartImage::ChartImage(QChartView& view) : m_size(view.viewport()->size()) {
    QPainter painter(&m_picture);
    // The view draws its scene only: the buttons and the pause mark over it are widgets of
    // their own and stay out.
    view.render(&painter, QRectF(QPointF(0, 0), m_size), QRect(QPoint(0, 0), m_size));
}

void ChartImage::Save(const QString& path) const {
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive))
        SaveSvg(path);
    else
        SavePng(path);
}

// The drawing keeps the resolution it was made at; a device of another would scale it on play.
void ChartImage::SavePng(const QString& path) const {
    QImage image(m_size, QImage::Format_RGB32);
    const int dotsPerMeter = qRound(m_picture.logicalDpiX() / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QPicture(m_picture).play(&painter); // play() is not const; the copy shares the drawing
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        CannotWrite(path, file.errorString());
    if (!image.save(&file, "PNG") || !file.commit())
        CannotWrite(path, file.errorString());
}

void ChartImage::SaveSvg(const QString& path) const {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        CannotWrite(path, file.errorString());
    QSvgGenerator svg;
    svg.setOutputDevice(&file);
    svg.setSize(m_size);
    svg.setViewBox(QRect(QPoint(0, 0), m_size));
    svg.setResolution(m_picture.logicalDpiX());
    svg.setTitle(QStringLiteral("Tessavane chart"));
    {
        QPainter painter(&svg);
        QPicture(m_picture).play(&painter); // play() is not const; the copy shares the drawing
    }
    if (!file.commit())
        CannotWrite(path, file.errorString());
}
