// The work-mode selector on the main toolbar: the label "&Work mode:" and a
// drop-down list of "Collection Mode" (index 0) and "Auto Mode" (index 1),
// filled once and set to APP_WORK_MODE.
//
// Picking an entry emits modePicked with its index; the main frame stores
// it and shows or hides the collection bar. The frame disables the selector
// while there is a current session.
#pragma once

#include <QWidget>

class QComboBox;

namespace lumetta::ui {

class WorkModeSelector : public QWidget {
    Q_OBJECT
public:
    explicit WorkModeSelector(int workMode, QWidget* parent = nullptr);

    int mode() const;
    QComboBox* list() const { return list_; }

signals:
    void modePicked(int mode);

private:
    QComboBox* list_;
};

} // namespace lumetta::ui
