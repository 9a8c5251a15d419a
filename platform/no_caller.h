#pragma once
// The caller's side of a run that uses the door's code without a visit (the
// wall drawn for the web page, mail taken by gwadmin pickup): a line that
// takes every byte and drops it, on which nothing ever arrives and the
// carrier never drops, and a keyboard nobody presses.
#include "platform/keyboard.h"
#include "platform/serial_kit.h"

namespace gw::platform {

class NoCaller : public SerialKit, public Keyboard {
 public:
  void Open(PortSettings&) override {}
  void Close() override {}
  void Send(std::string_view) override {}
  size_t SendSome(std::string_view bytes, double) override { return bytes.size(); }
  bool DataWaiting() override { return false; }
  int ReadChar() override { return -1; }
  void FlushReceive() override {}
  bool CarrierLost() override { return false; }
  void SetCarrierWatch(int) override {}
  Text Poll() override { return ""; }
};

}  // namespace gw::platform
