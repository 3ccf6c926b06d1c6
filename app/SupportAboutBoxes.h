#pragma once

class QWidget;

// The support contacts: the e-mail address for a signed-out user, the WeChat id for a
// signed-in one.
void ShowSupportDialog(QWidget* parent);
void ShowAboutDialog(QWidget* parent);
