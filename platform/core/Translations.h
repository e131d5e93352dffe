#pragma once

// Installs, once, Qt's own texts (an edit's context menu, the print dialog)
// and the platform's texts (the preview, printing) in European Portuguese.
// The platform's English messages that the program shows as they are
// (exceptions, the message boxes' captions) are not translated.
// Needs the application object.
void InstallTranslations();
