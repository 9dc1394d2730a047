/* One million products of company "01", for measuring the product lookups on a register
   of a large shop. Run once on a database made from the schema (with or without the demo
   rows): the codes, barcodes and references do not meet the demo's.

   - Codes "1000001" to "2000000"; ids taken from PRODUTOS_IDGEN in one step.
   - Barcodes: EAN-13 "7891" followed by the product's eight-digit number and the check
     digit, unique and in ascending order with the codes.
   - References "REF0000001" to "REF1000000".
   - Descriptions: one of 25 product words, one of 8 variants and the number, so that a
     word prefix ("ARROZ%") meets 40,000 products and a word with its variant 5,000.
   - Stock in sector 1 only. Four products in five were counted on 02/01/2025: their row
     holds the counted quantity and the journal its "I" row. The fifth was never stocked:
     its row holds zero and the journal nothing (its first movement initialises it). The
     product's totals are its sector's.

   Monotonic keys keep every index append-only, so the rows go in with the indexes in
   place; the indexes' statistics are recomputed at the end. */
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE N INTEGER = 1000000;
  DECLARE I INTEGER = 1;
  DECLARE BASE_ID INTEGER;
  DECLARE K INTEGER;
  DECLARE R INTEGER;
  DECLARE S INTEGER;
  DECLARE P INTEGER;
  DECLARE V INTEGER;
  DECLARE CODIGO VARCHAR(14);
  DECLARE BARRAS VARCHAR(14);
  DECLARE PRECO DOUBLE PRECISION;
  DECLARE ESTOQUE NUMERIC(15,3);
  DECLARE CONTAGEM TIMESTAMP = '2025-01-02 00:00:00';
BEGIN
  BASE_ID = GEN_ID(PRODUTOS_IDGEN, :N) - :N;
  WHILE (I <= N) DO
  BEGIN
    /* EAN-13 check digit: weights 1 and 3 from the left over the first twelve digits.
       "7891" gives 7 + 24 + 9 + 3 = 43; the number's units digit (the twelfth) weighs 3. */
    S = 43;
    K = 0;
    R = I;
    WHILE (K < 8) DO
    BEGIN
      S = S + MOD(R, 10) * IIF(MOD(K, 2) = 0, 3, 1);
      R = R / 10;
      K = K + 1;
    END
    BARRAS = '7891' || LPAD(I, 8, '0') || MOD(10 - MOD(S, 10), 10);
    CODIGO = 1000000 + I;
    P = MOD(I, 25);
    V = MOD(I / 25, 8);
    PRECO = (MOD(I * 7919, 49900) + 100) / 100.00;
    ESTOQUE = IIF(MOD(I, 5) = 0, 0, MOD(I, 200) + 1);

    INSERT INTO PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, AREFERENCIA, ACODBARRAS, AUNIDADE, TIPOPRODUTO,
      NESTOQATUAL, NESTOQRESERV, NESTOQBLOQ, NESTOQINICIAL,
      NPRECOVENDA, NPRECOVENDALIQ, NPRECO_A, NPRECO_B, NPRECOATACADO_AP, NPRECOATACADO_AV, NPRECOCOMPRA, NPRECOCUSTO)
    VALUES (:BASE_ID + :I, :CODIGO, '01',
      DECODE(:P, 0, 'ARROZ', 1, 'FEIJAO', 2, 'ACUCAR', 3, 'CAFE', 4, 'LEITE', 5, 'OLEO', 6, 'MACARRAO',
             7, 'FARINHA', 8, 'SABAO', 9, 'DETERGENTE', 10, 'BISCOITO', 11, 'SUCO', 12, 'REFRIGERANTE',
             13, 'AGUA', 14, 'CERVEJA', 15, 'IOGURTE', 16, 'QUEIJO', 17, 'PRESUNTO', 18, 'MARGARINA',
             19, 'SAL', 20, 'MOLHO', 21, 'ATUM', 22, 'SARDINHA', 23, 'CHOCOLATE', 'PAPEL') || ' ' ||
      DECODE(:V, 0, 'INTEGRAL', 1, 'TRADICIONAL', 2, 'LIGHT', 3, 'ZERO', 4, 'ECONOMICO', 5, 'PREMIUM',
             6, 'FAMILIA', 'MINI') || ' ' || :I,
      'REF' || LPAD(:I, 7, '0'), :BARRAS, 'UN', '1',
      :ESTOQUE, 0, 0, :ESTOQUE,
      :PRECO, ROUND(:PRECO * 0.95, 2), ROUND(:PRECO * 0.90, 2), ROUND(:PRECO * 0.85, 2),
      ROUND(:PRECO * 0.88, 2), ROUND(:PRECO * 0.82, 2), ROUND(:PRECO * 0.62, 2), ROUND(:PRECO * 0.68, 2));

    INSERT INTO PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, NESTOQATUAL, NESTOQRESERV, NESTOQBLOQ,
      NESTOQINICIAL, DENCERRAMENTO)
    VALUES (:CODIGO, '01', 1, :ESTOQUE, 0, 0, :ESTOQUE, IIF(:ESTOQUE = 0, NULL, :CONTAGEM));

    IF (ESTOQUE <> 0) THEN
      INSERT INTO MOVESTOQ (DIMPLANTACAO, ACODEMPRESA, ACODPRODUTO, NQTDEMOV, AOBSERVACAO, ACODUSUARIO, ATIPOMOV,
        ESTOQUEATUAL, SETOR_ID, AJUSTE)
      VALUES (:CONTAGEM, '01', :CODIGO, :ESTOQUE, 'Estoque Inicial', 1, 'I', 0, 1, 'F');

    I = I + 1;
  END
END^

/* The indexes were made on empty tables: their statistics guide the optimizer. */
EXECUTE BLOCK AS
  DECLARE NOME VARCHAR(63);
BEGIN
  FOR SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES
       WHERE RDB$RELATION_NAME IN ('PRODUTOS', 'PRODUTOS_ESTOQUE', 'MOVESTOQ')
        INTO :NOME
  DO
    EXECUTE STATEMENT 'SET STATISTICS INDEX "' || NOME || '"';
END^
SET TERM ; ^

COMMIT;
