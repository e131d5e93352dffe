#pragma once

#include "platform/report/PageModel.h"

#include <QImage>
#include <QRectF>

class QPainter;

namespace report {

// The one paint entry of every backend: draws the page so that its paper
// fills `target` (in the painter's coordinates).
void PaintPage(const Page& page, QPainter& painter, const QRectF& target);

// The page as a picture at `dpi`, on white paper.
QImage RenderPage(const Page& page, double dpi);

// Writes every page to a PDF file; false when the file cannot be written.
bool ExportPdf(const PreparedReport& pages, const QString& fileName);

} // namespace report
