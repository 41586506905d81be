#include "runtime/model/model_system.h"

#include "runtime/core/text_encoding.h"

HANDLEMANAGE ModelBaseHandleManage;
HANDLEMANAGE ModelHandleManage;

// The model records grow beyond the handle header once models are built.
int InitModelSystem() {
  InitHandleManager(&ModelBaseHandleManage, kHandleKindModelBase, sizeof(HANDLEINFO), kMaxModelHandles, nullptr,
                    nullptr, SJIS("３Ｄモデル"));
  InitHandleManager(&ModelHandleManage, kHandleKindModel, sizeof(HANDLEINFO), kMaxModelHandles, nullptr, nullptr,
                    SJIS("３Ｄモデル"));
  return 0;
}

int TermModelSystem() {
  if (ModelHandleManage.initialized) TermHandleManager(&ModelHandleManage);
  if (ModelBaseHandleManage.initialized) TermHandleManager(&ModelBaseHandleManage);
  return 0;
}
