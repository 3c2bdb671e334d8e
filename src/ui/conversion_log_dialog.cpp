#include "ui/conversion_log_dialog.h"

#include "book/epub/epub_builder.h"
#include "browser/string_table.h"

#include <QListWidget>
#include <QVBoxLayout>

#include <system_error>

namespace lumetta::ui {

// The conversion's view of the dialog, used on the conversion thread.
class ConversionLogDialog::Host : public ChmConversionHost {
public:
    explicit Host(ConversionLogDialog& dialog) : dialog_(dialog) {}

    // The line is in the list when this returns (or dropped, when the
    // dialog is being destroyed): `text` is read only while the caller
    // waits.
    void ConvertMessage(std::string_view text) override {
        dialog_.gate_.call([this, text] { dialog_.addLine(text); });
    }

    bool ConversionCancelled() override {
        return dialog_.cancelled_.load(std::memory_order_acquire);
    }

private:
    ConversionLogDialog& dialog_;
};

ConversionLogDialog::ConversionLogDialog(Conversion conversion, QWidget* parent)
    : ConversionLogDialog(std::move(conversion), uiText(u"CONVERSION_CHM_TITLE"), parent) {}

ConversionLogDialog::ConversionLogDialog(Conversion conversion, const QString& title,
                                         QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      conversion_(std::move(conversion)), lines_(new QListWidget(this)) {
    setWindowTitle(title);
    lines_->setObjectName(QStringLiteral("lines1134"));
    lines_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lines_->setUniformItemSizes(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 3, 4, 3);
    layout->addWidget(lines_);
    resize(422, 208);
}

ConversionLogDialog::~ConversionLogDialog() {
    cancelled_.store(true, std::memory_order_release);
    gate_.close();
    if (thread_.joinable()) {
        thread_.join();
    }
}

ConversionLogDialog::Conversion ConversionLogDialog::chmConversion(std::string jobPath) {
    return
        [jobPath = std::move(jobPath)](ChmConversionHost& host) { ConvertJobToChm(jobPath, host); };
}

ConversionLogDialog::Conversion ConversionLogDialog::epubConversion(std::string jobPath) {
    return [jobPath = std::move(jobPath)](ChmConversionHost& host) {
        ConvertJobToEpub(jobPath, host);
    };
}

void ConversionLogDialog::done(int result) {
    if (!conversionDone()) {
        return;
    }
    QDialog::done(result);
}

std::string_view ConversionLogDialog::fileNamePart(std::string_view text) {
    if (text.size() < 2) {
        return text;
    }
    const std::size_t slash = text.rfind('/', text.size() - 2);
    if (slash == std::string_view::npos) {
        return text;
    }
    return text.substr(slash + 1);
}

void ConversionLogDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (started_) {
        return;
    }
    started_ = true;
    done_.store(false, std::memory_order_release);
    try {
        thread_ = std::thread([this] { runConversion(); });
    } catch (const std::system_error&) {
        // No thread, no conversion: the dialog closes as after an empty one.
        done_.store(true, std::memory_order_release);
        QMetaObject::invokeMethod(this, &ConversionLogDialog::finish, Qt::QueuedConnection);
    }
}

void ConversionLogDialog::addLine(std::string_view text) {
    const std::string_view part = fileNamePart(text);
    auto* item = new QListWidgetItem(
        QString::fromUtf8(part.data(), static_cast<qsizetype>(part.size())), lines_);
    lines_->setCurrentItem(item);
    lines_->scrollToItem(item);
}

void ConversionLogDialog::runConversion() {
    if (conversion_) {
        Host host(*this);
        try {
            conversion_(host);
        } catch (const std::exception&) {
            // A conversion that fails on the way (out of memory, a file
            // system error) ends like one that made no book; the dialog
            // still closes.
        }
    }
    done_.store(true, std::memory_order_release);
    // Dropped with the dialog when it is destroyed before this arrives.
    QMetaObject::invokeMethod(this, &ConversionLogDialog::finish, Qt::QueuedConnection);
}

void ConversionLogDialog::finish() {
    done(QDialog::Accepted);
}

} // namespace lumetta::ui
