#include "ui/ostrel_view.h"

#include "config/ostrel_doc.h"

COstrelView::COstrelView(COstrelDoc& document, QWidget* parent)
    : QTreeWidget(parent), document(document) {
    setRootIsDecorated(false);
    setHeaderLabels({"Host", "Port", "Kommentar"});
}

void COstrelView::OnInitialUpdate() {
    clear();
    for (auto& server : document.servers) {
        auto* item = new QTreeWidgetItem(this);
        item->setText(0, QString::fromStdString(server->host));
        item->setText(1, QString::number(server->port));
        item->setText(2, QString::fromStdString(server->comment));
    }
}

bool COstrelView::OnCommand(unsigned) {
    return false;
}

bool COstrelView::OnUpdateCommandUI(platform::CCmdUI&) {
    return false;
}
