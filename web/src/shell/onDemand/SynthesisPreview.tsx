import { useMemo } from 'preact/hooks';
import { MODULES, type RecordValues } from '../../core';
import { PreviewViewer, synthesisReport } from '../../documents';
import { useShell } from '../../app';

interface SynthesisPreviewProps {
  records: { [moduleId: string]: RecordValues[] };
  onClose(): void;
}

export function SynthesisPreview({ records, onClose }: SynthesisPreviewProps) {
  const api = useShell();
  const request = useMemo(
    () => synthesisReport({ modules: MODULES, records, profile: api.profile, collaborator: api.collaborator }),
    [records, api.profile, api.collaborator],
  );
  return <PreviewViewer request={request} onClose={onClose} />;
}
