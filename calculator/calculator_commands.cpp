// SPDX-License-Identifier: GPL-3.0-or-later
#include "calculator/calculator_commands.h"

#include "calculator/base_conversion.h"
#include "calculator/number_text.h"
#include "text/integer_text.h"

namespace {

CommandOutcome Notice(const char* body) {
    return {QString::fromUtf8(body), {}};
}

} // namespace

CommandOutcome Arithmetic(Operation operation, const QString& first, const QString& second) {
    if (first.isEmpty())
        return Notice(NoticeFirstMissing);
    if (second.isEmpty())
        return Notice(NoticeSecondMissing);
    // The operand set allows "-" anywhere and counts at most one point, so "5-3" passes here.
    // ParseOperand then throws EConvertError, which ends the command as an error instead of a
    // notice.
    if (!PassesCheck(first, CharacterSet::Operand) || !PassesCheck(second, CharacterSet::Operand))
        return Notice(NoticeBadFormat);
    const double a = ParseOperand(first);
    const double b = ParseOperand(second);
    // The divisor is compared after parsing, so "0.0", "-0" and "." are refused as zero divisors
    // too, because minus zero equals zero. A zero first operand is allowed.
    if (operation == Operation::Divide && b == 0.0)
        return Notice(NoticeZeroDivisor);
    return {{}, FormatResult(Compute(operation, a, b))};
}

CommandOutcome Power(const QString& base, const QString& exponent,
                     const std::function<void()>& whileBusy) {
    if (base.isEmpty())
        return Notice(NoticeFirstMissing);
    if (exponent.isEmpty())
        return Notice(NoticeSecondMissing);
    // Only the one-character text "0" is refused here; "00", "0.0" and "-0" go on.
    if (base == QLatin1String("0") || exponent == QLatin1String("0"))
        return Notice(NoticeZeroOperand);
    if (!PassesCheck(base, CharacterSet::Operand) || !PassesCheck(exponent, CharacterSet::Exponent))
        return Notice(NoticeBadFormat);
    const double x = ParseOperand(base);
    // After the exponent check the text holds digits only, with no sign and no point.
    const std::int32_t n = DigitsToInt32(exponent);
    return {{}, FormatResult(PowerProduct(x, n, whileBusy))};
}

SumOutcome Sum(const QString& operand, double total) {
    // An empty operand leaves selectFirst false and keeps the total unchanged. A badly formed one
    // asks for the first box to be selected so that it can be retyped.
    if (operand.isEmpty())
        return {QString::fromUtf8(NoticeFirstMissing), false, total, {}};
    if (!PassesCheck(operand, CharacterSet::Operand))
        return {QString::fromUtf8(NoticeBadFormat), true, total, {}};
    // When AddToTotal throws EOverflow, no outcome is returned and the caller's total stays as it
    // was.
    const double sum = AddToTotal(total, ParseOperand(operand));
    return {{}, true, sum, FormatResult(sum)};
}

ConversionOutcome ConvertBase(const QString& text, const QString& caption) {
    if (text.isEmpty())
        return {caption, QString::fromUtf8(NoticeConvertMissing), {}};
    if (caption == QLatin1String(CaptionHexToDecimal)) {
        // The caption turns before the text is examined, so a refused text turns it as well.
        const QString turned = QString::fromLatin1(CaptionDecimalToHex);
        if (!PassesCheck(text, CharacterSet::Hexadecimal))
            return {turned, QString::fromUtf8(NoticeBadFormat), {}};
        return {turned, {}, HexadecimalToDecimal(text)};
    }
    // Any caption other than the hex-to-decimal one is taken as decimal to hexadecimal. A refused
    // decimal text keeps its caption. A converted one turns the caption back, for example "255"
    // gives "FF".
    if (!PassesCheck(text, CharacterSet::Decimal))
        return {caption, QString::fromUtf8(NoticeBadFormat), {}};
    const DecimalToHexadecimalResult hexadecimal = DecimalToHexadecimal(text);
    return {QString::fromLatin1(CaptionHexToDecimal),
            hexadecimal.overRange ? QString::fromUtf8(NoticeOverRange) : QString(),
            hexadecimal.text};
}
