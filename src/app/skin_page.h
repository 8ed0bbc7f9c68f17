// The skin page's state: the account's skin and capes as last read or changed, the page's status
// line, the arm model chosen and the preview textures. Only skin_page.cpp writes it; LauncherApp
// posts the account jobs (app_skin.cpp) and hands their records to the operations here; the page
// and tests read view().
#pragma once

#include <string>
#include <vector>

#include "account/account_client.h"
#include "account/skin.h"
#include "account/skin_jobs.h"
#include "gfx/gfx.h"
#include "screens/screens.h"

namespace launcher {

class LauncherLog;

struct SkinPageRecord {
    SkinInfo accountSkin;         // the skin the account wears (empty id: the default skin)
    bool skinKnown = false;       // the account's skin has been read since sign-in
    bool pageSlim = false;        // the arm model chosen on the page
    std::string shownSkinPng;     // the PNG of the skin shown; empty: the default skin
    StatusLine status;            // the page's status line; empty shows the page's own hint
    bool busy = false;            // an upload, reset or cape change is running
    std::vector<CapeInfo> capes;  // the capes the account owns, in the service's order
    std::string wornCapeId;       // empty: none
    std::string wornCapePng;      // empty when none or not available
    // Previews, made only when a renderer is attached; destroyed before it goes.
    Texture previewSkin;
    bool previewSlim = false;
    CapeImage previewCapeImage;
    Texture previewCape;
};

class SkinPage {
public:
    explicit SkinPage(LauncherLog& log) : log_(log) {}
    SkinPage(const SkinPage&) = delete;
    SkinPage& operator=(const SkinPage&) = delete;

    const SkinPageRecord& view() const { return record_; }

    // The renderer the previews are made with (null: none, as in headless runs).
    void attachRenderer(Gfx* gfx) { gfx_ = gfx; }
    // The previews' textures go before the renderer does.
    void releasePreviews();
    // The skin and cape previews, made again when they were released (the page is about to be
    // drawn).
    void ensurePreview();

    // Signing in or out: every field emptied, the default preview.
    void clear();
    // The reading of the account's skin and capes (its problems logged).
    void readingDone(const SkinReading& reading);
    // Marks a skin change as running with its status; false (nothing changes) while one runs.
    bool beginChange(const std::string& status);
    // The outcomes of the changes: each ends the running change.
    void uploaded(const SkinChange& change, const std::string& sentPng);
    void resetDone();
    void capeWorn(const SkinChange& change, const std::string& capeId);
    // A change failed: the status says why (logged).
    void changeFailed(const ApiError& error);
    // The page's status line says what went wrong, in red.
    void showProblem(const std::string& text);

    // The arm model chosen on the page; false when it already was.
    bool chooseArmModel(bool slim);
    // The picture of the skin shown: the account's, or the default skin.
    std::string shownOrDefaultPng() const;

private:
    void setSkinPreview(const std::string& png, bool slim);
    void setCapePreview(const std::string& png);
    // The cape preview's texture from previewCapeImage (none without a renderer or a cape).
    void makeCapeTexture();

    LauncherLog& log_;
    Gfx* gfx_ = nullptr;
    SkinPageRecord record_;
};

}  // namespace launcher
