#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

// The Windows ANSI code page that RTF's \'hh escapes and a Windows memo's bytes use.
// The five bytes the code page leaves undefined map to the C1 controls of the
// same value, as Windows itself converts them, so every byte survives a round trip.
QChar Windows1252ToUnicode(unsigned char byte);
QString DecodeWindows1252(const QByteArray& bytes);

// The byte for `ch`, or -1 when the code page has no such character.
int UnicodeToWindows1252(QChar ch);

// Text stored as UTF-8 that another program may have written in its own
// code page: every well-formed UTF-8 sequence is its character, every other
// byte its Windows-1252 character (so "Jo\xe3o" reads as "João").
QString DecodeUtf8OrWindows1252(const char* bytes, qsizetype size);
