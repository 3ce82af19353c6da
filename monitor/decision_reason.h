#pragma once

#include "monitor/page_evaluation.h"
#include "monitor/router_definition.h"

#include <QByteArrayView>
#include <QString>

// Why a page was judged as it was, in the user's language: the reason the
// monitor gives in `tgwatch status`, its status window and its messages, and
// the rule-by-rule account of `tgwatch explain`.
namespace korvelin::monitor {

// Which rule decided, in one sentence ("Rule 2: a public address follows
// \"BeforeIP\".").
QString decisionReason(Decision decision);

// Each rule's finding on the page, one line each, then the result: what a
// user reads to see why a definition fails on a saved page.
QString explainPage(QByteArrayView page, const RouterDefinition &definition, QByteArrayView routerHost = {});

} // namespace korvelin::monitor
