// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/exchange/answer_responder.h"

#include "app/exchange/capture_handlers.h"
#include "app/exchange/send_data.h"
#include "app/form1.h"
#include "app/port_state.h"
#include "exchange/capture_writer.h"
#include "serial/monotonic_clock.h"

#include <QTimer>

AnswerResponder::AnswerResponder(TForm1& form, CaptureWriter& capture, TrafficHandOver sent)
    : m_form(form), m_capture(capture), m_sent(std::move(sent)), m_quiet(new QTimer(this)) {
    m_quiet->setSingleShot(true);
    connect(m_quiet, &QTimer::timeout, this, [this] {
        if (!m_framer)
            return;
        m_frames.clear();
        m_framer->Flush(MonotonicUs(), m_frames);
        AnswerFrames(m_lastBlock);
    });
}

void AnswerResponder::SetFraming(const Framing& received) {
    m_framing = received;
    m_framer = received.kind == FramingKind::Blocks ? nullptr : MakeFramer(received);
    m_quiet->stop();
    m_rules.ResetStream();
}

void AnswerResponder::SetRules(std::vector<AnswerRule> rules) {
    m_rules = AnswerRules(std::move(rules));
    m_problems.assign(m_rules.Rules().size(), QString());
    m_refusals = 0;
    ++m_generation;
    emit RulesChanged();
    emit Changed();
}

void AnswerResponder::SetEnabled(std::size_t rule, bool enabled) {
    m_rules.SetEnabled(rule, enabled);
    emit Changed();
}

void AnswerResponder::ResetCounts() {
    m_rules.ResetCounts();
    m_problems.assign(m_rules.Rules().size(), QString());
    m_refusals = 0;
    emit Changed();
}

void AnswerResponder::BlockPassed(std::uint64_t block) {
    if (m_stopCaptureAfter && block >= *m_stopCaptureAfter) {
        m_stopCaptureAfter.reset();
        if (m_capture.Active())
            StopCapture(m_capture);
    }
}

QString AnswerResponder::RuleName(std::size_t rule) const {
    const std::string& name = m_rules.Rules()[rule].Text().name;
    return name.empty() ? QStringLiteral("#%1").arg(rule + 1) : QString::fromStdString(name);
}

void AnswerResponder::EndStream() {
    m_rules.ResetStream();
    SetFraming(m_framing);
}

void AnswerResponder::Received(std::span<const std::uint8_t> bytes, std::uint64_t block,
                               std::int64_t timeUs) {
    if (m_framer) {
        m_lastBlock = block;
        m_frames.clear();
        m_framer->Feed(bytes, timeUs, m_frames);
        AnswerFrames(block);
        // A quiet line ends the frame an idle gap cuts: a look once the gap has passed.
        if (m_framing.gapMicroseconds > 0)
            m_quiet->start(static_cast<int>(m_framing.gapMicroseconds / 1000 + 1));
        return;
    }
    const std::vector<AnswerHit> hits = m_rules.AnswerStream(bytes);
    for (const AnswerHit& hit : hits)
        Act(hit, block);
    if (!hits.empty())
        emit Changed();
}

void AnswerResponder::AnswerFrames(std::uint64_t block) {
    bool answered = false;
    for (const Frame& frame : m_frames) {
        if (const std::optional<AnswerHit> hit = m_rules.AnswerFrame(frame.bytes)) {
            Act(*hit, block);
            answered = true;
        }
    }
    if (answered)
        emit Changed();
}

void AnswerResponder::Act(const AnswerHit& hit, std::uint64_t block) {
    if (hit.actions.mark && m_marker)
        m_marker(TrafficDirection::Received, block, RuleName(hit.rule));
    // The capture stops once the block of the match is in it (BlockPassed); an answer that
    // goes out before that block completes is recorded ahead of it.
    if (hit.actions.stopCapture && m_capture.Active())
        m_stopCaptureAfter = block;
    if (!hit.answer)
        return;
    if (!hit.answer->problem.empty())
        return Refuse(hit.rule, QString::fromStdString(hit.answer->problem));
    if (hit.delayMs == 0)
        return Send(hit.rule, hit.answer->bytes, hit.actions.mark);
    QTimer::singleShot(hit.delayMs, this,
                       [this, rule = hit.rule, bytes = hit.answer->bytes, mark = hit.actions.mark,
                        generation = m_generation] {
                           if (generation != m_generation)
                               return;
                           Send(rule, bytes, mark);
                           emit Changed();
                       });
}

void AnswerResponder::Send(std::size_t rule, const std::vector<std::uint8_t>& bytes, bool mark) {
    if (!IsSessionOpen(m_form))
        return Refuse(rule, QStringLiteral("the port is not open"));
    if (IsWaitingForDevice(m_form))
        return Refuse(rule, QStringLiteral("the port waits for its lost device"));
    const std::size_t queued = QueueBytes(m_form, m_sent, bytes.data(), bytes.size());
    if (queued < bytes.size())
        Refuse(rule, QStringLiteral("the send queue took %1 of the answer's %2 bytes")
                         .arg(queued)
                         .arg(bytes.size()));
    if (queued > 0 && mark && m_marker)
        m_marker(TrafficDirection::Sent, 0, RuleName(rule));
}

void AnswerResponder::Refuse(std::size_t rule, const QString& why) {
    m_problems[rule] = why;
    ++m_refusals;
}
