/*
 * Sets up the report editor's toolbar: three checkable style buttons with drawn pictures, a font
 * kept in FontDialog1, and a pop-up menu for phrases and conclusions. A style button's click
 * changes one style flag on that font and applies the whole font to the editor's selection. The
 * font is therefore the shared state between clicks, and ReleaseStyleButtons empties it along with
 * the buttons. The menu items carry Tags 1 and 2, which inserirFrases1Click uses to choose its
 * picker.
 */
#include "workspace/Main.h"

#include "platform/ui/Guard.h"

#include <QMenu>
#include <QPainter>

namespace {

// The style buttons' pictures: a letter in the style it applies.
QIcon StyleButtonPicture(TFontStyle style) {
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPixelSize(14);
    font.setBold(style == fsBold);
    font.setItalic(style == fsItalic);
    font.setUnderline(style == fsUnderline);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 128));
    // Bold draws 'N', italic draws 'I', and any other style, underline included, draws 'S'.
    const QChar letter = style == fsBold     ? QLatin1Char('N')
                         : style == fsItalic ? QLatin1Char('I')
                                             : QLatin1Char('S');
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(letter));
    return QIcon(picture);
}

} // namespace

void TMainForm::ToolButton10Click(QObject* sender) {
    auto* button = qobject_cast<QToolButton*>(sender);
    if (!button)
        return;
    // The style starts from the font's current flags, so earlier buttons keep their effect: with
    // bold already on, a click on Tag 2 adds underline and bold stays.
    TFontStyles style = FontStyles(FontDialog1->Font);
    // The Tags map 1 to bold, 2 to underline and 3 to italic; any other Tag changes no flag, yet
    // the font is still applied.
    switch (button->property("Tag").toInt()) {
    case 1:
        style.setFlag(fsBold, button->isChecked());
        break;
    case 2:
        style.setFlag(fsUnderline, button->isChecked());
        break;
    case 3:
        style.setFlag(fsItalic, button->isChecked());
        break;
    default:
        break;
    }
    // Storing the style back keeps it for the next click.
    SetFontStyles(FontDialog1->Font, style);
    // The whole font, in the automatic colour: the selection loses any other
    // face, size, colour or style it had.
    Editor->SelAttributes().Assign(FontDialog1->Font, QColor(), ANSI_CHARSET);
}

void TMainForm::ReleaseStyleButtons() {
    // Raised by code: no click handler runs.
    for (QToolButton* button : {ToolButton10, ToolButton12, ToolButton14})
        button->setChecked(false);
    // The buttons are unchecked and the font's style emptied together, so the next click starts
    // from plain text.
    SetFontStyles(FontDialog1->Font, TFontStyles());
}

void TMainForm::PageControl2Change(QObject*) {
    // Only the report page moves the focus; any other page leaves it where it was.
    if (PageControl2->currentWidget() == TabSheet7)
        Editor->setFocus();
}

void TMainForm::setUpReportEditor() {
    FontDialog1 = new TFontDialog(this, QStringLiteral("FontDialog1"));
    // The list is built in this order, so ImageIndex 0 is bold, 1 is underline and 2 is italic.
    ImageList2 = {StyleButtonPicture(fsBold), StyleButtonPicture(fsUnderline),
                  StyleButtonPicture(fsItalic)};
    for (QToolButton* button : {ToolButton10, ToolButton12, ToolButton14}) {
        // An ImageIndex outside 0 to 2 gives an empty icon, because value() returns a default
        // QIcon.
        button->setIcon(ImageList2.value(button->property("ImageIndex").toInt()));
        ConnectHandler(button, &QToolButton::clicked, this, &TMainForm::ToolButton10Click);
    }

    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(13);
    Editor->setFont(arial);
    Editor->SetColor(QColor(255, 255, 189));
    Editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    inserirFrases1 = PopupMenu1->addAction(QStringLiteral("Inserir Frase"));
    inserirFrases1->setObjectName(QStringLiteral("inserirFrases1"));
    // Tag 1 makes inserirFrases1Click show the phrase picker, and Tag 2 below shows the
    // conclusions.
    inserirFrases1->setProperty("Tag", 1);
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N2"));
    InserirConcluses1 = PopupMenu1->addAction(QStringLiteral("Inserir Conclusão"));
    InserirConcluses1->setObjectName(QStringLiteral("InserirConcluses1"));
    InserirConcluses1->setProperty("Tag", 2);
    Editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Editor, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(Editor->viewport()->mapToGlobal(at)); });

    ConnectHandler(PageControl2, &QTabWidget::currentChanged, this, &TMainForm::PageControl2Change);
}
