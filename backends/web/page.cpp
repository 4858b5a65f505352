/*
 * Carries the game's calls over to JavaScript on Module.facetPage, and the page's yes-or-no
 * answers back. Each function in web goes through an EM_JS stub of its own, with bools crossing as
 * ints. No state is kept on this side, so the page's object must exist before the first call.
 */
#include "backends/web/page.h"

#include <emscripten.h>

namespace {

EM_JS(int, TakeBackJs, (), { return Module.facetPage.takeBack() ? 1 : 0; });
EM_JS(int, BackWaitingJs, (), { return Module.facetPage.backWaiting ? 1 : 0; });
EM_JS(void, SetBackConsumableJs, (int consumable), { Module.facetPage.setBackConsumable(consumable != 0); });
EM_JS(void, LeaveJs, (), { Module.facetPage.leave(); });
EM_JS(int, HoldsStoreJs, (), { return Module.facetPage.holdsStore ? 1 : 0; });
EM_JS(void, SyncStoreJs, (), { Module.facetPage.syncStore(); });
// The address arrives as a pointer into the module's memory; UTF8ToString makes a JavaScript
// string of it during the call, while the caller's std::string still holds the bytes.
EM_JS(int, OpenInNewTabJs, (const char* url), { return Module.facetPage.open(UTF8ToString(url)) ? 1 : 0; });
EM_JS(void, CountFrameShownJs, (), { Module.facetPage.frameShown(); });
EM_JS(void, RecordFrameMsJs, (double ms), { Module.facetPage.record(window.facet.frameMs, ms); });
EM_JS(void, RecordSynthMsJs, (double ms), { Module.facetPage.record(window.facet.synthMs, ms); });
EM_JS(void, SetDumpSourceJs, (void* app), { Module.facetPage.dumpSource = app; });

}  // namespace

namespace web {

bool TakeBack() { return TakeBackJs() != 0; }
bool BackWaiting() { return BackWaitingJs() != 0; }
void SetBackConsumable(bool consumable) { SetBackConsumableJs(consumable ? 1 : 0); }
void Leave() { LeaveJs(); }
bool HoldsStore() { return HoldsStoreJs() != 0; }
void SyncStore() { SyncStoreJs(); }
bool OpenInNewTab(const std::string& url) { return OpenInNewTabJs(url.c_str()) != 0; }
void CountFrameShown() { CountFrameShownJs(); }
void RecordFrameMs(double ms) { RecordFrameMsJs(ms); }
void RecordSynthMs(double ms) { RecordSynthMsJs(ms); }
void SetDumpSource(void* app) { SetDumpSourceJs(app); }

}  // namespace web
