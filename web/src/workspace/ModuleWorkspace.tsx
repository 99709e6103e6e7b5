import { useEffect, useState } from 'preact/hooks';
import {
  deleteRecords,
  moduleByIdOrFirst,
  recordExists,
  recordReference,
  recordsWithValue,
  writeRecord,
  type RecordValues,
} from '../core';
import {
  BACK_MODULE_EVENT,
  REMOTE_CHANGES_EVENT,
  useShell,
  type ModuleView,
  type RemoteChangeFn,
} from '../app';
import { focusScreenHeading, lazyComponent } from '../ui';
import { defaultStorage, useFormController } from './formController';
import { baseVersionOf, duplicateReference, referenceValue, type FormValues } from './formLogic';
import { PHONE_MAX_WIDTH, usePageEvent, useWindowWidth } from './hooks';
import { nextSort, toggleAll, toggleOne, withoutIds } from './listing';
import { ListView } from './ListView';
import { ModuleContextBar, ModuleMessage } from './ModuleBars';
import { contextTitle, sheetReference, viewTitle } from './moduleTitles';
import { RecordForm } from './RecordForm';
import { RecordSheet } from './RecordSheet';
import { useDisplayedRows } from './useDisplayedRows';
import { useHeldEdit } from './useHeldEdit';
import { useListMemory } from './useListMemory';
import { useModuleRecords } from './useModuleRecords';
import { useRecordDeletion } from './useRecordDeletion';
import { useWorkspaceExtras } from './useWorkspaceExtras';
import { saveRecord, type WriteTarget } from './writePath';

// A phone's row menu and the confirmation dialogs load at their first opening.
const RowActionSheet = lazyComponent(() => import('./RowActionSheet').then((m) => m.RowActionSheet));
const ConfirmDeleteDialog = lazyComponent(() => import('./dialogs').then((m) => m.ConfirmDeleteDialog));
const UnsavedChangesDialog = lazyComponent(() => import('./dialogs').then((m) => m.UnsavedChangesDialog));

export interface ModuleWorkspaceProps {
  moduleId: string;
  /** Collaborator device: the module tables of the last snapshot, by table name. */
  snapshotTables?: Readonly<Record<string, readonly RecordValues[]>>;
  /** Collaborator device: sends one change to the main device. */
  sendRemoteChange?: RemoteChangeFn;
}

const ROW_HEIGHT_ESTIMATE = 44;

export function ModuleWorkspace({ moduleId, snapshotTables, sendRemoteChange }: ModuleWorkspaceProps) {
  const shell = useShell();
  const module = moduleByIdOrFirst(moduleId);
  const practice = shell.practiceMode;
  const { peutEcrire: canWrite, peutSupprimer: canDelete } = shell.permissions;
  const currency = shell.profile.devise === 'CDF' ? 'CDF' : 'FCFA';
  const collaborator = sendRemoteChange !== undefined && !practice;
  const phone = useWindowWidth() <= PHONE_MAX_WIDTH;

  const [view, setView] = useState<ModuleView>('liste');
  const list = useListMemory(module);
  const { query, scrollY } = list;
  const [selection, setSelection] = useState<string[]>([]);
  const [current, setCurrent] = useState<RecordValues | null>(null);
  const [message, setMessage] = useState('');
  const [rowMenu, setRowMenu] = useState<RecordValues | null>(null);
  const [unsavedOpen, setUnsavedOpen] = useState(false);
  // Bumped when the list stays but its content changed under the user (a deletion).
  const [listTurn, setListTurn] = useState(0);
  const { list: keptRecords, records, loading, readFailed, wholeTableRead, reload } = useModuleRecords({
    module,
    practice,
    snapshotTables,
    collaborator,
    onReadFailure: setMessage,
  });

  const target: WriteTarget = {
    table: module.table,
    user: shell.identifiant,
    practice,
    store: { writeRecord, deleteRecords },
    remote: sendRemoteChange,
  };

  const backToList = () => {
    setView('liste');
    setCurrent(null);
    requestAnimationFrame(() => window.scrollTo(0, scrollY.current));
  };

  // The store's index finds them even before the list has finished loading.
  const sameReference = async (values: FormValues): Promise<readonly RecordValues[]> => {
    const ref = referenceValue(module, values);
    if (!ref) return [];
    if (collaborator) return records;
    return recordsWithValue(module.table, ref.cle, ref.reference);
  };

  const form = useFormController({
    module,
    practice,
    canWrite,
    storage: defaultStorage(),
    duplicateOf: async (values) => duplicateReference(module, await sameReference(values), values, practice),
    isStored: async (id) =>
      collaborator ? records.some((record) => record.id === id) : recordExists(module.table, id),
    write: (values, baseVersion, previous) => saveRecord(target, values, baseVersion, previous),
    showMessage: setMessage,
    onStored: (text) => {
      setMessage(text);
      setUnsavedOpen(false);
      void reload();
      shell.notifyDataChanged();
      backToList();
    },
    onConflict: backToList,
  });

  const deletion = useRecordDeletion({
    target,
    canDelete,
    seenVersion: (id) => {
      const shown = records.find((record) => record.id === id);
      return shown ? baseVersionOf(shown) : undefined;
    },
    showMessage: setMessage,
    onDeleted: (deleted) => {
      setSelection((s) => withoutIds(s, deleted));
      if (current && deleted.includes(String(current.id))) backToList();
      void reload();
      shell.notifyDataChanged();
    },
    onSettled: () => setListTurn((n) => n + 1),
  });

  const takeBackHeldEdit = useHeldEdit(
    { moduleId: module.id, practice, accountId: shell.account?.id },
    () => (view === 'formulaire' && form.form?.dirty ? form.form : null),
    form.restore,
  );

  // Opening a module or switching practice mode starts afresh from the remembered list state.
  useEffect(() => {
    list.recall();
    setView('liste');
    setSelection([]);
    setCurrent(null);
    setMessage('');
    setRowMenu(null);
    deletion.cancel();
    setUnsavedOpen(false);
    form.close();
    if (takeBackHeldEdit()) setView('formulaire');
    void reload();
  }, [module.id, practice]);

  useEffect(() => {
    if (collaborator) void reload();
  }, [snapshotTables]);

  // The main device's list follows the collaborators' changes an exchange has stored.
  usePageEvent(REMOTE_CHANGES_EVENT, () => void reload(), !collaborator);

  // A collaborator's open sheet follows the snapshot.
  useEffect(() => {
    if (!collaborator || !current) return;
    const fresh = records.find((r) => r.id === current.id);
    if (fresh && fresh !== current) setCurrent(fresh);
  }, [records]);

  const editing = form.form?.editingId !== undefined;
  const title = viewTitle(module, view, editing);
  useEffect(() => shell.reportModuleView(view, title), [view, title]);
  useEffect(() => shell.reportUnsaved(view === 'formulaire' && form.form?.dirty === true), [view, form.form?.dirty]);

  const { displayed, displayedSet } = useDisplayedRows(module, keptRecords, query);

  const extras = useWorkspaceExtras({
    module,
    displayed,
    wholeTableRead,
    selection,
    currency,
    phone,
    canWrite,
    collaborator,
    target,
    showMessage: setMessage,
    onImported: () => {
      void reload();
      shell.notifyDataChanged();
    },
  });

  const changeQuery = list.change;
  const leaveList = () => {
    if (view === 'liste') list.leave();
  };

  const openSheet = (record: RecordValues) => {
    leaveList();
    setMessage('');
    setRowMenu(null);
    setCurrent(record);
    setView('fiche');
    window.scrollTo(0, 0);
  };
  const openNew = async () => {
    if (!(await form.openNew())) return;
    leaveList();
    setMessage('');
    setView('formulaire');
    window.scrollTo(0, 0);
  };
  const openEdit = (record: RecordValues) => {
    setRowMenu(null);
    if (!form.openEdit(record)) return;
    leaveList();
    setMessage('');
    setView('formulaire');
    window.scrollTo(0, 0);
  };

  const leaveForm = () => {
    if (form.form?.dirty) {
      setUnsavedOpen(true);
      return;
    }
    form.close();
    backToList();
  };
  const abandonForm = () => {
    setUnsavedOpen(false);
    form.close();
    backToList();
  };
  const saveForm = async () => {
    const stored = await form.save();
    if (!stored) setUnsavedOpen(false);
  };

  const askDelete = (ids: string[], what: string) => {
    setRowMenu(null);
    deletion.ask(ids, what);
  };

  useEffect(() => {
    focusScreenHeading();
  }, [view, listTurn]);

  usePageEvent(BACK_MODULE_EVENT, (event) => {
    const handled = () => event.preventDefault();
    if (rowMenu) setRowMenu(null);
    else if (unsavedOpen) setUnsavedOpen(false);
    else if (deletion.request) deletion.cancel();
    else if (view === 'formulaire') leaveForm();
    else if (view === 'fiche') backToList();
    else return;
    handled();
  });

  const referenceOf = (record: RecordValues) => recordReference(record);

  return (
    <section class="kuvela-screen kuvela-ws" data-testid={`module-${module.id}`}>
      {view !== 'liste' && (
        <ModuleContextBar
          title={contextTitle(module, view, editing)}
          closeLabel={view === 'fiche' ? 'Fermer' : 'Annuler'}
          onLeave={view === 'fiche' ? backToList : leaveForm}
        />
      )}
      <ModuleMessage message={message} onClose={() => setMessage('')} />
      {view === 'liste' && (
        <ListView
          module={module}
          loading={loading}
          readFailed={readFailed}
          loadedCount={records.length}
          displayed={displayed}
          displayedSet={displayedSet}
          query={query}
          selection={selection}
          currency={currency}
          canWrite={canWrite}
          canDelete={canDelete}
          phone={phone}
          minimumRows={Math.ceil((scrollY.current + window.innerHeight) / ROW_HEIGHT_ESTIMATE)}
          referenceOf={referenceOf}
          onQuery={changeQuery}
          onSort={(cle) => changeQuery(nextSort(query, cle))}
          onToggle={(id) => setSelection((s) => toggleOne(s, id))}
          onToggleAll={() => setSelection((s) => toggleAll(s, displayed))}
          onAdd={() => void openNew()}
          onRetry={() => void reload()}
          onOpen={openSheet}
          onEdit={openEdit}
          onRowMenu={setRowMenu}
          onDeleteSelection={() => askDelete(selection, `${selection.length} élément(s) sélectionné(s)`)}
          tools={extras.tools}
          selectionActions={extras.selectionActions}
          alignmentBar={extras.alignmentBar}
          wideAlign={extras.wideAlign}
        />
      )}
      {view === 'fiche' && current && (
        <RecordSheet
          module={module}
          record={current}
          reference={sheetReference(module, current)}
          currency={currency}
          canWrite={canWrite}
          canDelete={canDelete}
          onEdit={() => openEdit(current)}
          onDelete={() => askDelete([String(current.id)], `cette fiche (${module.objetCentral})`)}
          documentActions={extras.sheetActions(current)}
        />
      )}
      {view === 'formulaire' && form.form && (
        <RecordForm
          module={module}
          currency={currency}
          values={form.form.values}
          errors={form.form.errors}
          isNew={form.form.editingId === undefined}
          restored={form.form.restored === true}
          practice={practice}
          saving={form.saving}
          onChange={form.change}
          onClearDraft={form.clearDraft}
          onSave={() => void saveForm()}
          onCancel={leaveForm}
          onPractise={() => shell.practiseModule(module.id)}
        />
      )}
      {rowMenu && (
        <RowActionSheet
          moduleId={module.id}
          reference={referenceOf(rowMenu)}
          canWrite={canWrite}
          canDelete={canDelete}
          onOpen={() => openSheet(rowMenu)}
          onEdit={() => openEdit(rowMenu)}
          onDelete={() => askDelete([String(rowMenu.id)], referenceOf(rowMenu))}
          onClose={() => setRowMenu(null)}
          onPreview={() => {
            setRowMenu(null);
            extras.previewSheet(rowMenu);
          }}
          onPrint={() => {
            setRowMenu(null);
            extras.printSheet(rowMenu);
          }}
        />
      )}
      {deletion.request && (
        <ConfirmDeleteDialog
          what={deletion.request.what}
          busy={deletion.deleting}
          onCancel={deletion.cancel}
          onConfirm={() => void deletion.confirm()}
        />
      )}
      {extras.viewer}
      {unsavedOpen && (
        <UnsavedChangesDialog onContinue={() => setUnsavedOpen(false)} onAbandon={abandonForm} onSave={() => void saveForm()} />
      )}
    </section>
  );
}
