#pragma once

#include <algorithm>
#include <optional>
#include <vector>

#include <QFont>
#include <QStringList>
#include <QTextLayout>

#include <gtest/gtest.h>

#include "platform/OutsideText.h"

namespace viruro::test {

// The words of a shown text, for tests of its wording: how its outside names are isolated is
// checked on its own (drawnAsComposed).
inline QString words(const QString& shown)
{
    return OutsideText::withoutBidiControls(shown);
}

inline QStringList words(QStringList shown)
{
    for (QString& each : shown)
        each = words(each);
    return shown;
}

inline std::optional<QString> words(const std::optional<QString>& shown)
{
    return shown ? std::optional(words(*shown)) : std::nullopt;
}

// Where the middle of each character of `text` is drawn on one left-to-right line, as the
// views draw their texts; nothing for the characters that draw nothing (spaces, bidi controls).
inline std::vector<std::optional<qreal>> drawnCentres(const QString& text)
{
    QTextLayout layout(text, QFont());
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    std::vector<std::optional<qreal>> centres;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isSpace() || c.category() == QChar::Other_Format) {
            centres.emplace_back();
            continue;
        }
        int at = i;
        const qreal leading = line.cursorToX(&at, QTextLine::Leading);
        at = i;
        const qreal trailing = line.cursorToX(&at, QTextLine::Trailing);
        centres.emplace_back((leading + trailing) / 2);
    }
    return centres;
}

// One piece of a composed text: a name or value from outside, or the program's own words.
struct Piece {
    QString text;
    bool isOutside = false;
};
inline Piece outside(const QString& text) { return {text, true}; }
inline Piece ours(const QString& text) { return {text, false}; }

// Whether `text` is drawn as composed of `pieces`, in this order with nothing but bidi
// controls between them: the program's words read left to right, and every piece stands whole
// after the one before it, so a name neither turns our words around nor is split across them.
inline ::testing::AssertionResult drawnAsComposed(const QString& text, const std::vector<Piece>& pieces)
{
    const auto centres = drawnCentres(text);
    const auto onlyControls = [&text](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i)
            if (text.at(i).category() != QChar::Other_Format)
                return false;
        return true;
    };
    qsizetype at = 0;
    std::optional<qreal> rightmostBefore;
    for (const Piece& piece : pieces) {
        const qsizetype found = text.indexOf(piece.text, at);
        if (found < 0 || !onlyControls(at, found))
            return ::testing::AssertionFailure() << "\"" << piece.text.toStdString() << "\" is not next in \""
                                                 << text.toStdString() << "\"";
        std::optional<qreal> previous;
        std::optional<qreal> leftmost;
        std::optional<qreal> rightmost;
        for (qsizetype i = found; i < found + piece.text.size(); ++i) {
            const std::optional<qreal> x = centres[static_cast<std::size_t>(i)];
            if (!x)
                continue;
            if (!piece.isOutside && previous && *x <= *previous)
                return ::testing::AssertionFailure()
                    << "our words \"" << piece.text.toStdString() << "\" read backwards";
            previous = x;
            leftmost = std::min(leftmost.value_or(*x), *x);
            rightmost = std::max(rightmost.value_or(*x), *x);
        }
        if (leftmost && rightmostBefore && *leftmost <= *rightmostBefore)
            return ::testing::AssertionFailure()
                << "\"" << piece.text.toStdString() << "\" is drawn into what stands before it";
        if (rightmost)
            rightmostBefore = rightmost;
        at = found + piece.text.size();
    }
    if (!onlyControls(at, text.size()))
        return ::testing::AssertionFailure() << "\"" << text.toStdString() << "\" holds more than its pieces";
    return ::testing::AssertionSuccess();
}

// Whether the characters of `text` are drawn from right to left, as a Hebrew or Arabic name reads.
inline bool readsRightToLeft(const QString& text)
{
    std::optional<qreal> previous;
    for (const std::optional<qreal>& x : drawnCentres(text)) {
        if (!x)
            continue;
        if (previous && *x >= *previous)
            return false;
        previous = x;
    }
    return true;
}

} // namespace viruro::test
