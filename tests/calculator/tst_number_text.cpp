// SPDX-License-Identifier: GPL-3.0-or-later
#include "calculator/number_text.h"
#include "calculator/overflow_error.h"
#include "tests/support/exact_decimal.h"
#include "text/integer_text.h"

#include <QRandomGenerator>
#include <QtTest>

#include <bit>
#include <cmath>
#include <limits>

// Registers CharacterSet with Qt's meta-type system so that addColumn and QFETCH can carry it
// through the data-driven rows below.
Q_DECLARE_METATYPE(CharacterSet)

namespace {

// Largest finite double and smallest positive subnormal: the two edges that the overflow and
// underflow rows are built around.
constexpr double Max = std::numeric_limits<double>::max();
constexpr double MinDenormal = std::numeric_limits<double>::denorm_min();

// A text just below a plain decimal text: its last digit lowered, then 9s.
std::string JustBelow(std::string text) {
    // Walks back from the last character and skips the point. A nonzero digit is lowered by one
    // and ends the walk, and each zero passed becomes 9 as a borrow. For example, "1.50" becomes
    // "1.49". The text must hold a nonzero digit for the result to stay below it.
    std::size_t i = text.size();
    while (i-- > 0) {
        if (text[i] == '.')
            continue;
        if (text[i] != '0') {
            --text[i];
            break;
        }
        text[i] = '9';
    }
    // The appended 9s put the result between the lowered text and the original. For example,
    // "1.50" gives "1.4999", and "100" gives "099.99".
    return text + (text.find('.') == std::string::npos ? ".99" : "99");
}

std::string JustAbove(const std::string& text) {
    // Adds a 1 in a place beyond every existing digit, so no digit changes and the value grows
    // only slightly. For example, "2.5" gives "2.50001" and "3" gives "3.0001".
    return text + (text.find('.') == std::string::npos ? ".0001" : "0001");
}

double RandomFinite(QRandomGenerator& random) {
    for (;;) {
        // Reinterpreting 64 random bits gives every exponent equal weight, including subnormals,
        // both zeros and negatives. NaN and infinity patterns are drawn again.
        const double value = std::bit_cast<double>(random.generate64());
        if (std::isfinite(value))
            return value;
    }
}

} // namespace

class TestNumberText : public QObject {
    Q_OBJECT
private slots:
    void checkNumberText_data() {
        // bad is the count of characters outside the set, points is the count of '.', and passes
        // is what PassesCheck should return. The row "two points" has no bad character yet fails,
        // so passing also depends on the point count.
        QTest::addColumn<QString>("text");
        QTest::addColumn<CharacterSet>("set");
        QTest::addColumn<qint64>("bad");
        QTest::addColumn<qint64>("points");
        QTest::addColumn<bool>("passes");
        const auto operand = CharacterSet::Operand;
        const auto exponent = CharacterSet::Exponent;
        const auto decimal = CharacterSet::Decimal;
        const auto hex = CharacterSet::Hexadecimal;
        QTest::newRow("empty") << "" << operand << 0LL << 0LL << true;
        QTest::newRow("point") << "12.5" << operand << 0LL << 1LL << true;
        QTest::newRow("two points") << "1.2.3" << operand << 0LL << 2LL << false;
        // The check accepts a minus sign at any position. Where the sign may stand is left to
        // ParseOperand, which refuses "5-3" in parseOperand_data.
        QTest::newRow("minus anywhere") << "-5-3--" << operand << 0LL << 0LL << true;
        QTest::newRow("comma") << "1,5" << operand << 1LL << 0LL << false;
        QTest::newRow("leading blank") << " 1" << operand << 1LL << 0LL << false;
        QTest::newRow("plus") << "+1" << operand << 1LL << 0LL << false;
        QTest::newRow("exponent letter") << "1e5" << operand << 1LL << 0LL << false;
        // Letters and points are counted apart: three bad letters and two points.
        QTest::newRow("counts every character") << "a.b.c" << operand << 3LL << 2LL << false;
        QTest::newRow("other script") << "数字" << operand << 2LL << 0LL << false;
        // The emoji is counted as one bad character although QString stores it as two UTF-16
        // units, so the count goes by code point.
        QTest::newRow("beyond the BMP") << "😀1" << operand << 1LL << 0LL << false;
        QTest::newRow("non-ASCII digit") << "٣" << operand << 1LL << 0LL << false;
        QTest::newRow("exponent digits") << "0042" << exponent << 0LL << 0LL << true;
        // In the exponent set a point is counted yet makes the check fail.
        QTest::newRow("exponent point") << "1.5" << exponent << 0LL << 1LL << false;
        QTest::newRow("exponent minus") << "-1" << exponent << 1LL << 0LL << false;
        // In the decimal set a point is a bad character, and the point count stays 0.
        QTest::newRow("decimal point is bad") << "1.5" << decimal << 1LL << 0LL << false;
        QTest::newRow("decimal letter") << "1F" << decimal << 1LL << 0LL << false;
        QTest::newRow("hex letters") << "09afAF" << hex << 0LL << 0LL << true;
        QTest::newRow("hex prefix") << "0x1F" << hex << 1LL << 0LL << false;
        QTest::newRow("hex g") << "fg" << hex << 1LL << 0LL << false;
        QTest::newRow("hex point is bad") << "f.f" << hex << 1LL << 0LL << false;
        QTest::newRow("hex minus") << "-1" << hex << 1LL << 0LL << false;
    }
    void checkNumberText() {
        QFETCH(QString, text);
        QFETCH(CharacterSet, set);
        QFETCH(qint64, bad);
        QFETCH(qint64, points);
        QFETCH(bool, passes);
        // CheckNumberText and PassesCheck are asked separately, so the counts and the verdict are
        // each checked against the row.
        const NumberTextCount count = CheckNumberText(text, set);
        QCOMPARE(count.BadCount, bad);
        QCOMPARE(count.PointCount, points);
        QCOMPARE(PassesCheck(text, set), passes);
    }

    void parseOperand_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        // An empty error means the parse must succeed. Otherwise the text of the exception is
        // compared.
        QTest::addColumn<QString>("error");
        const QString none;
        const QString overflow = QStringLiteral("Floating point overflow");
        const QString maxText = QString::fromStdString(PlainText(ExactValue(Max)));
        // The rows treat this text as the overflow edge: at it the parse overflows, and just below
        // it the result is Max.
        const QString overflowTie = QString::fromStdString(PlainText(Midpoint(Max, INFINITY)));
        const QString underflowTie = QString::fromStdString(PlainText(Midpoint(0.0, MinDenormal)));
        QTest::newRow("integer") << "12" << 12.0 << none;
        QTest::newRow("negative") << "-2.5" << -2.5 << none;
        QTest::newRow("lone point") << "." << 0.0 << none;
        // A lone point reads as zero, so with a minus sign it must give -0.0. The bitwise
        // comparison in parseOperand tells this apart from +0.0.
        QTest::newRow("minus point") << "-." << -0.0 << none;
        QTest::newRow("minus zero") << "-0" << -0.0 << none;
        QTest::newRow("trailing point") << "5." << 5.0 << none;
        QTest::newRow("leading point") << ".5" << 0.5 << none;
        QTest::newRow("leading zeros") << "00012.50" << 12.5 << none;
        QTest::newRow("tenth") << "0.1" << 0.1 << none;
        // 2^53 + 1 lies exactly halfway between 2^53 and 2^53 + 2. Ties to even picks 2^53, whose
        // lowest significand bit is 0.
        QTest::newRow("tie to even") << "9007199254740993" << 9007199254740992.0 << none;
        QTest::newRow("largest") << maxText << Max << none;
        QTest::newRow("just below overflow")
            << QString::fromStdString(JustBelow(overflowTie.toStdString())) << Max << none;
        QTest::newRow("overflow at the tie") << overflowTie << 0.0 << overflow;
        QTest::newRow("far beyond") << "1" + QString(400, u'0') << 0.0 << overflow;
        // 309 nines before the point already exceed Max, which is about 1.8e308, so a negative
        // text overflows with the same message.
        QTest::newRow("far beyond negative") << "-" + QString(309, u'9') + ".5" << 0.0 << overflow;
        QTest::newRow("smallest denormal")
            << QString::fromStdString(JustAbove(underflowTie.toStdString())) << MinDenormal << none;
        // The exact tie between 0 and the smallest subnormal rounds to even, which is +0.
        // Underflow raises no error.
        QTest::newRow("underflow at the tie") << underflowTie << 0.0 << none;
        QTest::newRow("far below") << "0." + QString(400, u'0') + "1" << 0.0 << none;
        QTest::newRow("far below negative") << "-0." + QString(400, u'0') + "1" << -0.0 << none;
        QTest::newRow("lone minus") << "-" << 0.0 << "'-' is not a valid floating point value";
        QTest::newRow("double minus")
            << "--5" << 0.0 << "'--5' is not a valid floating point value";
        QTest::newRow("inner minus") << "5-3" << 0.0 << "'5-3' is not a valid floating point value";
        QTest::newRow("trailing minus")
            << "1-" << 0.0 << "'1-' is not a valid floating point value";
        QTest::newRow("minus point minus")
            << "-.-" << 0.0 << "'-.-' is not a valid floating point value";
    }
    void parseOperand() {
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(QString, error);
        try {
            const double parsed = ParseOperand(text);
            QVERIFY2(error.isEmpty(), "no error raised");
            // Bits are compared rather than values, so -0.0 and 0.0 count as different results.
            QCOMPARE(std::bit_cast<std::uint64_t>(parsed), std::bit_cast<std::uint64_t>(value));
        } catch (const EConvertError& e) {
            QCOMPARE(QString::fromStdString(e.what()), error);
        } catch (const EOverflow& e) {
            QCOMPARE(QString::fromStdString(e.what()), error);
        }
    }

    // Random decimal texts, and texts at, just above and just below the halfway points between
    // neighbouring doubles, come out as the nearest double with ties to even.
    void parseOperandRoundsCorrectly() {
        // A fixed seed makes every run draw the same texts.
        QRandomGenerator random(20060105);
        std::vector<std::string> texts;
        for (int i = 0; i < 3000; ++i) {
            std::string text;
            const int integerDigits = random.bounded(0, 30);
            // With no integer digits there is at least one fraction digit, so each text holds a
            // digit. bounded(0, 30) yields 0 to 29.
            const int fractionDigits = random.bounded(integerDigits == 0 ? 1 : 0, 30);
            for (int d = 0; d < integerDigits; ++d)
                text += static_cast<char>('0' + random.bounded(10));
            // The point is always written before fraction digits, and otherwise half the time, so
            // some texts end in a point.
            if (fractionDigits > 0 || random.bounded(2) == 0)
                text += '.';
            for (int d = 0; d < fractionDigits; ++d)
                text += static_cast<char>('0' + random.bounded(10));
            texts.push_back(text);
        }
        for (int i = 0; i < 1000; ++i) {
            const double lower = std::fabs(RandomFinite(random));
            const double upper = std::nextafter(lower, INFINITY);
            // When lower is Max the next double up is infinity, which has no halfway text, so that
            // draw is skipped.
            if (std::isinf(upper))
                continue;
            const std::string halfway = PlainText(Midpoint(lower, upper));
            texts.push_back(halfway);
            // The exact tie tests ties to even. One digit far beyond it, up or down, must flip the
            // result to the nearer neighbour.
            texts.push_back(JustAbove(halfway));
            texts.push_back(JustBelow(halfway));
        }
        for (const std::string& text : texts) {
            const QString operand = QString::fromStdString(text);
            double value = 0.0;
            try {
                value = ParseOperand(operand);
            } catch (const std::exception& e) {
                // QFAIL returns from the test, so value is read only after a successful parse.
                QFAIL(qPrintable(operand + ": " + e.what()));
            }
            QVERIFY2(IsCorrectlyRounded(text, value), qPrintable(operand));
            // Negating the text must give exactly the negated bits, including -0.0 for texts that
            // round to zero.
            QCOMPARE(std::bit_cast<std::uint64_t>(ParseOperand("-" + operand)),
                     std::bit_cast<std::uint64_t>(-value));
        }
    }

    void formatResult_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("three") << 3.0 << "3";
        // The sum is 0.30000000000000004 in binary, which prints as 0.3 at 15 significant digits.
        QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << "0.3";
        QTest::newRow("1/3") << 1.0 / 3 << "0.333333333333333";
        QTest::newRow("2/3") << 2.0 / 3 << "0.666666666666667";
        QTest::newRow("0.0001") << 0.0001 << "0.0001";
        // These rows show fixed notation from 0.0001 up to just below 1e15, and otherwise an E
        // form with no plus sign and no trailing zeros.
        QTest::newRow("0.00001") << 0.00001 << "1E-5";
        QTest::newRow("10^14") << 1e14 << "100000000000000";
        QTest::newRow("10^15") << 1e15 << "1E15";
        QTest::newRow("2^1023") << std::ldexp(1.0, 1023) << "8.98846567431158E307";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("minus zero") << -0.0 << "0";
        QTest::newRow("negative") << -8.0 << "-8";
        QTest::newRow("fraction") << 1234.5 << "1234.5";
        QTest::newRow("below one") << 0.000123 << "0.000123";
        QTest::newRow("0.1 cubed") << 0.1 * 0.1 * 0.1 << "0.001";
        // At 15 significant digits the 16th digit, 5, is an exact tie and rounds away from zero,
        // to ...01.
        QTest::newRow("16-digit tie rounds away") << 1000000000000005.0 << "1.00000000000001E15";
        QTest::newRow("negative tie rounds away") << -1000000000000005.0 << "-1.00000000000001E15";
        QTest::newRow("half tie") << 100000000000000.5 << "100000000000001";
        // Rounding gives 1E15, and the notation follows the rounded value: it switches to the E
        // form.
        QTest::newRow("rounding reaches 10^15") << 999999999999999.5 << "1E15";
        QTest::newRow("largest fixed") << 999999999999999.0 << "999999999999999";
        // This value rounds up to 0.0001 at 15 digits, so it stays in fixed notation.
        QTest::newRow("rounding reaches 0.0001") << 0.000099999999999999999 << "0.0001";
        QTest::newRow("scientific fraction") << -1.5e-7 << "-1.5E-7";
        QTest::newRow("large") << 12345678901234567890.0 << "1.23456789012346E19";
        QTest::newRow("largest double") << Max << "1.79769313486232E308";
        QTest::newRow("smallest denormal") << MinDenormal << "4.94065645841247E-324";
        QTest::newRow("tiny") << 1e-300 << "1E-300";
    }
    void formatResult() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FormatResult(value), text);
    }

    // Doubles of every magnitude, and exact ties of the 16th digit, against the exact value.
    void formatResultMatchesExactValue() {
        // A fixed seed keeps the 20000 random doubles the same on each run.
        QRandomGenerator random(1273);
        std::vector<double> values;
        for (int i = 0; i < 20000; ++i)
            values.push_back(RandomFinite(random));
        for (int i = 0; i < 2000; ++i) {
            // 16-digit integers ending in 5, and 15-digit integers and a half: exact doubles
            // whose 16th significant digit is a 5 followed by nothing.
            const double sign = random.bounded(2) == 0 ? 1.0 : -1.0;
            const qint64 tie =
                random.bounded(Q_INT64_C(100000000000000), Q_INT64_C(900719925474099)) * 10 + 5;
            const qint64 whole =
                random.bounded(Q_INT64_C(100000000000000), Q_INT64_C(999999999999999));
            values.push_back(sign * static_cast<double>(tie));
            values.push_back(sign * (static_cast<double>(whole) + 0.5));
        }
        for (double value : values)
            QCOMPARE(FormatResult(value), QString::fromStdString(ReferenceFormat(value)));
    }
};

// The tests need no QApplication, so Qt's appless main runs the private slots in order.
QTEST_APPLESS_MAIN(TestNumberText)
#include "tst_number_text.moc"
