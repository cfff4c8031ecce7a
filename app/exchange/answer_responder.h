// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exchange/answer/answer_rules.h"
#include "exchange/framing/framer.h"
#include "exchange/traffic_block.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class CaptureWriter;
class TForm1;

// Plays the device: the bytes received from the port go through the answer rules as a stream,
// as each read brings them (not a read interval later with their block), and a hit with an answer
// sends its bytes after the rule's delay the way Send Data sends (bounded by the port's write
// queue, captured and logged as sent). An answer that cannot go out (the port is not open, waits
// for its lost device, or its queue is full) is refused: the rule keeps why as its last problem and
// the refusals are counted, with no notice, since a device that does not answer must not bury the
// window in boxes. A hit of a rule that stops the capture stops a running one. Main thread.
class AnswerResponder : public QObject {
    Q_OBJECT
public:
    AnswerResponder(TForm1& form, CaptureWriter& capture, TrafficHandOver sent);

    // Where a marking rule's rows are told: the received block its match ended in, then (as
    // Sent, numbered 0) the send of its answer, which was the last one handed over.
    using RowMarker =
        std::function<void(TrafficDirection direction, std::uint64_t number, const QString& rule)>;
    void SetRowMarker(RowMarker marker) { m_marker = std::move(marker); }
    // The rule's name for a user: its own, or its place in the set ("#3").
    QString RuleName(std::size_t rule) const;

    const AnswerRules& Rules() const { return m_rules; }
    // A new set: counts, problems and refusals from 0; answers still waiting for their delay
    // are dropped. Rules within the bounds of a set (see RuleSetProblem).
    void SetRules(std::vector<AnswerRule> rules);
    void SetEnabled(std::size_t rule, bool enabled);
    // Counts, problems and refusals to 0, and once rules ready again.
    void ResetCounts();

    // The stream ended (Close COM): its bytes are forgotten, so that nothing received before
    // matches with what comes after.
    void EndStream();
    // How received bytes are cut into frames: Blocks looks at the stream, any other framing
    // answers whole frames (a pattern matches a frame from its first byte to its last).
    void SetFraming(const Framing& received);
    // Bytes received from the port, in order, read at `timeUs` (monotonic), and the number of
    // the block they are part of.
    void Received(std::span<const std::uint8_t> bytes, std::uint64_t block = 0,
                  std::int64_t timeUs = 0);
    // The block has gone to the capture and the log: a capture a rule stopped in it stops now,
    // so that the matched bytes are its last.
    void BlockPassed(std::uint64_t block);

    // Why the rule's last answer was not sent; empty when none failed.
    const QString& Problem(std::size_t rule) const { return m_problems[rule]; }
    std::uint64_t Refusals() const { return m_refusals; }

signals:
    // Counts, problems or the rules changed.
    void Changed();
    // A new set of rules.
    void RulesChanged();

private:
    void Act(const AnswerHit& hit, std::uint64_t block);
    // Answers the frames the framer handed out.
    void AnswerFrames(std::uint64_t block);
    void Send(std::size_t rule, const std::vector<std::uint8_t>& bytes, bool mark);
    void Refuse(std::size_t rule, const QString& why);

    TForm1& m_form;
    CaptureWriter& m_capture;
    TrafficHandOver m_sent;
    RowMarker m_marker;
    std::optional<std::uint64_t> m_stopCaptureAfter; // the block a stop-capture hit ended in
    Framing m_framing;
    std::unique_ptr<Framer> m_framer; // none while looking at the stream
    std::vector<Frame> m_frames;
    QTimer* m_quiet = nullptr; // ends an idle-gap frame when no byte comes
    std::uint64_t m_lastBlock = 0;
    AnswerRules m_rules;
    std::vector<QString> m_problems;
    std::uint64_t m_refusals = 0;
    // Counts the sets: an answer waiting for its delay belongs to the set it was found by.
    std::uint64_t m_generation = 0;
};
