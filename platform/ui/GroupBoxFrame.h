#pragma once

class QGroupBox;

// A group box drawn as the forms were laid out for: an etched line around the
// box, broken by the caption, and nothing painted inside, so the box shows
// its own colour whatever the style would fill it with.
void UseClassicGroupBoxFrame(QGroupBox* box);
