import { cleanup, render, screen } from '@testing-library/preact';
import { afterEach, expect, it, vi } from 'vitest';
import { moduleById } from '../core';
import { compactColumns } from './listing';
import { PhoneTable } from './PhoneTable';

afterEach(cleanup);

it('totals the cash desk as entries, exits and balance, without the samples', () => {
  const cash = moduleById('module5')!;
  const rows = [
    { id: 'a', numero_piece: 'CAI-1', type_mouvement: 'Entrée (Tickets & Pharmacie)', montant_mvt: 38500, statut: 'Validée' },
    { id: 'b', numero_piece: 'CAI-2', type_mouvement: 'Sortie (Médicaments & Charges)', montant_mvt: 22000, statut: 'Justifiée' },
    { id: 'c', numero_piece: 'CAI-3', type_mouvement: 'Entrée (Tickets & Pharmacie)', montant_mvt: 90000, statut: 'Validée', est_exemple: true },
  ];
  render(
    <PhoneTable
      module={cash}
      columns={compactColumns(cash)}
      rows={rows}
      selection={[]}
      triColonne="numero_piece"
      triSens="asc"
      currency="FCFA"
      minimumRows={10}
      onToggle={vi.fn()}
      onSort={vi.fn()}
      onOpen={vi.fn()}
      onRowMenu={vi.fn()}
      referenceOf={(record) => String(record.numero_piece)}
    />,
  );
  const cells = [...screen.getByTestId('ligne-totaux-module5').querySelectorAll('td')].map((cell) => cell.textContent);
  expect(cells).toEqual(['', 'Total (2)', 'Entrées : 38 500 FCFA\nSorties : 22 000 FCFA\nSolde : 16 500 FCFA', '', '']);
});
