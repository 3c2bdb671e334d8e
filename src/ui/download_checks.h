// The checks every new-download route makes before it starts, with their
// messages and focus rules, and the job file dialog of the "..." buttons.
#pragma once

#include <QString>

#include <string>

class QLineEdit;
class QMenu;
class QWidget;

namespace lumetta {
class Profile;
}

namespace lumetta::ui {

class HistoryComboBox;

// The URL box's text, trimmed and normalised (validateRootUrl), which the
// box then shows; on failure
// "Please input valid URL!" is shown, the focus goes to the box and false
// is returned.
bool checkRootUrl(QWidget* dialog, HistoryComboBox* box, std::string& url);

// The save edit's text, trimmed (validateSavePath); a file at that path is
// deleted. On failure "Please select directory to save task file!" is
// shown, the focus goes to the edit and false is returned.
bool checkSavePath(QWidget* dialog, QLineEdit* edit, std::string& path);

// The job file dialog of a "..." button: asks for a file to save the job
// in, starting from the edit's text; ".job" is appended when the chosen name
// does not end with it (any letter case), and the edit gets the result.
// Cancelled: the edit stays as it was.
void chooseJobFile(QWidget* dialog, QLineEdit* edit);

// Opens a URL box of a new-download route: its history ("Select Output
// URL") is loaded, and it shows `initialUrl` (the browser's address) when
// there is one, else the newest history entry.
void openUrlBox(HistoryComboBox* box, const Profile& profile, const QString& initialUrl);

// The Options button: drops the main menu's Options popup down at the
// button's top-left corner.
void dropOptionsMenu(QMenu* menu, QWidget* button);

// `name` with ".job" appended unless it already ends with it.
QString withJobExtension(const QString& name);

} // namespace lumetta::ui
