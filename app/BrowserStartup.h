#pragma once

// What the embedded browser needs settled before the QApplication is made.
void PrepareInnerBrowser();
