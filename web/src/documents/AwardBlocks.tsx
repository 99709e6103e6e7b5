// The blocks of a training title in the viewer: the award (to whom, for what)
// and the publisher's signature, in place of a record sheet's.

import type { OfficialAward } from './types';

export function AwardBlock({ award }: { award: OfficialAward }) {
  return (
    <div class="kuvela-doc-award" data-testid="doc-titre-decerne">
      <div class="kuvela-doc-award-to">Décerné à</div>
      <div class="kuvela-doc-award-learner">{award.apprenant}</div>
      <p class="kuvela-doc-award-text">{award.corpsTexte}</p>
    </div>
  );
}

export function AwardSignature({ award }: { award: OfficialAward }) {
  return (
    <div class="kuvela-doc-award-signature">
      <div class="kuvela-doc-award-place">{award.lieuEtDate}</div>
      <div class="kuvela-doc-award-for">{award.pour}</div>
      <div class="kuvela-doc-award-role">{award.fonction}</div>
      <div class="kuvela-doc-sig-images">
        <img class="kuvela-doc-award-sig" alt={`Signature de ${award.signataire}`} src={award.signature} />
        <img class="kuvela-doc-award-stamp" alt="Cachet" src={award.cachet} />
      </div>
      <div class="kuvela-doc-award-line" />
      <div class="kuvela-doc-who">{award.signataire}</div>
    </div>
  );
}
