// What the game asks of the page around it (app/web/pre.js sets up the other
// side on Module.facetPage): the back button, the store's lock and sync,
// opening addresses, and the read-only figures on window.facet.
#pragma once

#include <string>

namespace web {

// The browser's back button or gesture was used since the last call.
bool TakeBack();
bool BackWaiting();
// Whether the game takes the next back (anywhere but the home screen): the
// page then keeps a history entry for it to consume; otherwise back leaves.
void SetBackConsumable(bool consumable);
// Leaves the page as its back would (the game asked to quit).
void Leave();

// This tab holds the store's lock (Web Locks), or the browser has no locks.
bool HoldsStore();
// Writes the store's folder back to IndexedDB.
void SyncStore();

// Opens the address in a new tab; false when the browser refused.
bool OpenInNewTab(const std::string& url);

// window.facet's figures.
void CountFrameShown();
void RecordFrameMs(double ms);
void RecordSynthMs(double ms);
// Gives the page what window.facet.dump() calls with (the running app).
void SetDumpSource(void* app);

}  // namespace web
