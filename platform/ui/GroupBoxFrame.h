#pragma once

class QGroupBox;

// The class library's group box: an etched line around the box, broken by
// the caption, and nothing painted inside, so the box shows its own colour.
void UseClassicGroupBoxFrame(QGroupBox* box);
