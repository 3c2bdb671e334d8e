// The proxy page: the proxy fields of DownloadOptions. Tab "Proxy Server".
//
// "Use Proxy" PROXY_ENABLE enables "Server:" PROXY_NAME, "User:" USER_NAME
// and "Password:" USER_PASSWORD (typed characters hidden). The three boxes
// are filled from the record only while they are enabled: at open when the
// proxy is on, and again (dropping what was typed) each time "Use Proxy" is
// checked. Store writes the three texts only while "Use Proxy" is checked;
// with the proxy off the stored texts stay as they are.
//
// The password is kept in the record in memory only; this page never shows
// it in the clear nor writes it anywhere else.
#pragma once

#include "job/download_options.h"
#include "ui/options_page.h"

#include <memory>

namespace Ui {
class ProxyPage;
}

namespace lumetta::ui {

class ProxyPage : public OptionsPage {
    Q_OBJECT
public:
    explicit ProxyPage(DownloadOptions& options, QWidget* parent = nullptr);
    ~ProxyPage() override;

    QString tabCaption() const override;

    const Ui::ProxyPage& form() const { return *form_; }

protected:
    void read() override;
    void write() override;

private:
    // Enables the boxes and labels by "Use Proxy", refilling the boxes from
    // the record when they are enabled.
    void applyProxyEnabling();

    std::unique_ptr<Ui::ProxyPage> form_;
    DownloadOptions& options_;
};

} // namespace lumetta::ui
