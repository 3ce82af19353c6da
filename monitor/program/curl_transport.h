#pragma once

#include "monitor/router_transport.h"

namespace tgwatch {

// The monitor engine's way to the router: status pages and commands fetched
// with libcurl (status_fetch), keystrokes sent over a telnet connection.
class CurlTransport : public korvelin::monitor::RouterTransport {
public:
    korvelin::monitor::FetchResult fetch(const korvelin::monitor::FetchRequest &request) override;
    korvelin::monitor::TelnetResult telnet(const korvelin::monitor::TelnetRequest &request) override;
};

} // namespace tgwatch
