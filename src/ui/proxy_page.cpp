/*
 * Fills a form from the proxy fields of an options record it holds by reference, and stores the
 * form back. read() sets the check box and leaves the three text boxes to applyProxyEnabling(),
 * which also runs on each click of the check box. Typed text reaches the record only in write().
 */
#include "ui/proxy_page.h"

#include "browser/string_table.h"
#include "ui_proxy_page.h"

namespace lumetta::ui {

ProxyPage::ProxyPage(DownloadOptions& options, QWidget* parent)
    : OptionsPage(parent), form_(std::make_unique<Ui::ProxyPage>()), options_(options) {
    form_->setupUi(this);
    Ui::ProxyPage& f = *form_;
    f.groupProxy->setTitle(uiText(u"OPTIONS_GROUP_PROXY"));
    f.control1107->setText(uiText(u"OPTIONS_PROXY_ENABLE"));
    f.control1122->setText(uiText(u"OPTIONS_PROXY_NAME"));
    f.control1123->setText(uiText(u"OPTIONS_USER_NAME"));
    f.control1124->setText(uiText(u"OPTIONS_USER_PASSWORD"));
    f.control1027->setEchoMode(QLineEdit::Password);
    connect(f.control1107, &QCheckBox::clicked, this, &ProxyPage::applyProxyEnabling);
}

// Defined here because ui_proxy_page.h makes Ui::ProxyPage complete; the unique_ptr could not
// delete the type that the header only declares.
ProxyPage::~ProxyPage() = default;

QString ProxyPage::tabCaption() const {
    return uiText(u"OPTIONS_TAB_PROXY");
}

void ProxyPage::read() {
    form_->control1107->setChecked(options_.PROXY_ENABLE != 0);
    // setChecked() does not emit clicked, so this direct call is needed to enable and fill the
    // boxes.
    applyProxyEnabling();
}

void ProxyPage::applyProxyEnabling() {
    Ui::ProxyPage& f = *form_;
    const bool proxy = f.control1107->isChecked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{f.control1025, f.control1019, f.control1027, f.control1122,
                                         f.control1123, f.control1124}) {
        control->setEnabled(proxy);
    }
    // Boxes that have just been disabled keep the text they had.
    if (!proxy) {
        return;
    }
    f.control1025->setText(QString::fromStdString(options_.PROXY_NAME));
    f.control1019->setText(QString::fromStdString(options_.USER_NAME));
    f.control1027->setText(QString::fromStdString(options_.USER_PASSWORD));
}

void ProxyPage::write() {
    const Ui::ProxyPage& f = *form_;
    options_.PROXY_ENABLE = f.control1107->isChecked() ? 1 : 0;
    if (options_.PROXY_ENABLE == 0) {
        return;
    }
    options_.PROXY_NAME = f.control1025->text().toStdString();
    options_.USER_NAME = f.control1019->text().toStdString();
    options_.USER_PASSWORD = f.control1027->text().toStdString();
}

} // namespace lumetta::ui
