#pragma once

#include <QString>
#include <memory>

class QClipboard;

// The program's access to the system clipboard. Writing text replaces
// everything the clipboard held with that text, in the plain-text format
// only, so another program pastes no stale format; the text stays there
// after the program has moved on.
class TClipboard {
public:
    virtual ~TClipboard() = default;

    // The plain text it holds; empty when it holds none or cannot be opened.
    QString AsText() const;
    // Fails with "Cannot open clipboard" when it cannot be opened or another
    // program takes it back at once; nothing is written then.
    void SetAsText(const QString& text);

protected:
    // The system clipboard, or nullptr when it cannot be opened now.
    virtual QClipboard* Open() const;
};

// A clipboard that another program holds: it never opens (tests).
class HeldClipboard : public TClipboard {
protected:
    QClipboard* Open() const override { return nullptr; }
};

// The installed clipboard; the system's unless replaced.
TClipboard& Clipboard();
// Installs a clipboard; nullptr restores the system's.
void SetClipboard(std::unique_ptr<TClipboard> clipboard);
