interface IconProps {
  name: string;
  size?: number;
  class?: string;
}

/** A decorative icon from the shipped set; the control beside it carries the meaning. */
export function Icon({ name, size = 20, class: extra }: IconProps) {
  return (
    <img
      src={`icones/${name}.svg`}
      class={extra ? `kuvela-icone ${extra}` : 'kuvela-icone'}
      width={size}
      height={size}
      alt=""
      aria-hidden="true"
      draggable={false}
    />
  );
}
