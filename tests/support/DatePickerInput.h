#pragma once

#include "platform/ui/DateTimePicker.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

enum class DateBoxPart { Day, Month, Year };

// Double-clicks a part of the date a box shows, as a user selects it: the
// day is the first number, the year the last, the month between them.
inline void SelectDatePart(TDateTimePicker* box, DateBoxPart part) {
    static const QRegularExpression parts(
        QStringLiteral("(\\d+)[^\\d\\p{L}]+(?:de )?(\\p{L}+|\\d+)\\D+(\\d+)$"));
    const QString shown = box->text();
    const QRegularExpressionMatch m = parts.match(shown);
    ASSERT_TRUE(m.hasMatch()) << shown.toStdString();
    const int group = static_cast<int>(part) + 1;
    const int middle = m.capturedStart(group) + m.capturedLength(group) / 2;
    auto* line = box->findChild<QLineEdit*>();
    // The edit's text starts two pixels in from its frame.
    const int x = 2 + line->fontMetrics().horizontalAdvance(shown.left(middle));
    QTest::mouseDClick(line, Qt::LeftButton, {}, QPoint(x + 2, line->height() / 2));
}
