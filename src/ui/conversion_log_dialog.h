// The conversion log: a modal dialog that runs a book conversion on a
// thread of its own and lists its progress texts and compiler lines.
//
// When the dialog is shown it starts its conversion thread, which runs the
// conversion function with a ChmConversionHost. Each ConvertMessage adds one
// line (the text's file-name part: what follows its last "/") on the
// user-interface thread and returns only once the line is in the list, as a
// sent message does. Closing the dialog (close box, Escape, Enter) is
// refused while the conversion runs; when the function returns, the thread
// marks the conversion done and the dialog closes itself.
//
// Threads: the dialog lives on the user-interface thread. Its destructor
// asks a running conversion to stop (ConversionCancelled), drops its
// pending lines and joins the thread, so the dialog can be destroyed at
// any time.
#pragma once

#include "book/chm/chm_builder.h"
#include "ui/sent_call_gate.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

class QListWidget;

namespace lumetta::ui {

class ConversionLogDialog : public QDialog {
    Q_OBJECT
public:
    using Conversion = std::function<void(ChmConversionHost&)>;

    // `conversion` runs on the conversion thread; an empty function
    // converts nothing and closes the dialog. `title` defaults to the
    // caption of a CHM conversion.
    explicit ConversionLogDialog(Conversion conversion, QWidget* parent = nullptr);
    ConversionLogDialog(Conversion conversion, const QString& title, QWidget* parent = nullptr);
    ~ConversionLogDialog() override;

    // The conversions a session's completion asks for: the CHM book and the
    // EPUB book of the job at `jobPath`.
    static Conversion chmConversion(std::string jobPath);
    static Conversion epubConversion(std::string jobPath);

    // False from the start of the conversion until its function returned.
    bool conversionDone() const { return done_.load(std::memory_order_acquire); }

    // Ignored while the conversion runs.
    void done(int result) override;

    // What the list shows for a progress text: the part after its last
    // "/" (a "/" at the very end belongs to the part), the whole text
    // when it has none.
    static std::string_view fileNamePart(std::string_view text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    class Host;

    void addLine(std::string_view text);
    void runConversion();
    void finish();

    Conversion conversion_;
    QListWidget* lines_ = nullptr;
    SentCallGate gate_;
    std::thread thread_;
    std::atomic<bool> done_{true};
    std::atomic<bool> cancelled_{false};
    bool started_ = false;
};

} // namespace lumetta::ui
