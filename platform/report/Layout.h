#pragma once

#include "platform/report/PageModel.h"

#include <vector>

class QTextDocument;
class TQuickRep;

namespace report {

// Pagination arithmetic, in millimetres.

// One laid-out line of a flow of text, measured from the flow's top.
struct LineSpan {
    double top;
    double bottom;
};

// The lines of a laid-out document, top to bottom.
std::vector<LineSpan> DocumentLines(const QTextDocument& document);

// Where a slice of `lines` that starts at `start` ends to fit in `room`: at the
// bottom of its last whole line. Returns `start` when not even one line fits.
double SliceEnd(const std::vector<LineSpan>& lines, double start, double room);
// Where the next slice starts after one that ended at `end`: the top of the
// next line (the space between paragraphs at a break is dropped), or `end`.
double NextSliceStart(const std::vector<LineSpan>& lines, double end);

// How many of `lineCount` lines of `lineHeight` a box of `height` shows
// without stretching: the whole lines that fit, and always the first.
int VisibleLines(int lineCount, double lineHeight, double height);

// Lays the report out from the current rows (raising the print events).
PreparedReport LayoutReport(TQuickRep& report);

} // namespace report
