/* The till reports' benchmark: five closed sessions of till 1 of company "01", 5,000 sales
   each (session ids 1001 to 1005). Every sale has a note and one cash movement, or, every
   other sale, half in cash and half by debit card on the demo's POS, with the note's payment
   rows; every tenth sale comes from a DAV, every fiftieth is cancelled (its reversal in
   cash). */
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE S INTEGER = 1;
  DECLARE I INTEGER;
  DECLARE N INTEGER;
  DECLARE M INTEGER = 0;
  DECLARE P INTEGER;
  DECLARE V DOUBLE PRECISION;
  DECLARE H TIMESTAMP;
  DECLARE D DATE;
BEGIN
  WHILE (S <= 5) DO
  BEGIN
    D = DATEADD(S DAY TO DATE '2026-11-30');
    INSERT INTO CAIXA (PK_ID, ACODEMPRESA, ID, DATA, DH_ABERTURA, DATAHORA_FECHAMENTO, COD_OPERADOR, STATUS)
    VALUES (1000 + :S, '01', 1, :D, CAST(:D AS TIMESTAMP) + 0.3, CAST(:D AS TIMESTAMP) + 0.9, 1, 0);
    I = 1;
    WHILE (I <= 5000) DO
    BEGIN
      N = S * 10000 + I;
      V = 10 + MOD(I, 90) + 0.5;
      H = DATEADD(I * 8 SECOND TO CAST(:D AS TIMESTAMP) + 0.33);
      P = NULL;
      IF (MOD(I, 10) = 0) THEN
      BEGIN
        P = N;
        INSERT INTO PEDIDOS (ID, ACODEMPRESA, TIPO, NUMERO, STATUS, VALORPEDIDO, DATAEMISSAO, CLIENTE_ID, NOMECLIENTE,
          VENDEDOR_ID)
        VALUES (:N, '01', 'V', :N, 'F', :V, :H, 1, 'MARIA SILVA', 1);
      END
      INSERT INTO NOTAS (ID, ACODEMPRESA, MODELO, DOCUMENTO, ASTATUS, VALOR_CONTABIL, DVENDA, ACODCLIENTE,
        ANOMECLIENTE, ACODVENDEDOR, PEDIDO_ID)
      VALUES (:N, '01', '65', LPAD(:N, 9, '0'), IIF(MOD(:I, 50) = 0, 'C', 'E'), :V, :H, 1, 'MARIA SILVA', 1, :P);
      IF (MOD(I, 2) = 0) THEN
      BEGIN
        M = M + 1;
        INSERT INTO MOVCAIXA (ID, ACODEMPRESA, CXID, DATACAIXA, HORA, COD_OP, PAGAMENTO, DESCRICAO, NOTA_ID,
          ICODUSUARIO, NVALORRECEBIDO, OPERACAO, SESSAO_ID)
        VALUES (:M, '01', 1, :D, :H, '10', '00', 'VENDA ' || :N, :N, 1, :V / 2, 'E', 1000 + :S);
        M = M + 1;
        INSERT INTO MOVCAIXA (ID, ACODEMPRESA, CXID, DATACAIXA, HORA, COD_OP, PAGAMENTO, DESCRICAO, NOTA_ID,
          ICODUSUARIO, NVALORRECEBIDO, OPERACAO, SESSAO_ID)
        VALUES (:M, '01', 1, :D, :H, '10', '04', 'VENDA ' || :N, :N, 1, :V / 2, 'E', 1000 + :S);
        INSERT INTO NOTAS_PGTOS (NOTA_ID, PGTO_ID, VALOR) VALUES (:N, '00', :V / 2);
        INSERT INTO NOTAS_PGTOS (NOTA_ID, PGTO_ID, VALOR, POS_ID, NSU, NUM_AUT, QTD_PARC)
        VALUES (:N, '04', :V / 2, 1, :N, 'A' || :N, 1);
      END
      ELSE
      BEGIN
        M = M + 1;
        INSERT INTO MOVCAIXA (ID, ACODEMPRESA, CXID, DATACAIXA, HORA, COD_OP, PAGAMENTO, DESCRICAO, NOTA_ID,
          ICODUSUARIO, NVALORRECEBIDO, OPERACAO, SESSAO_ID)
        VALUES (:M, '01', 1, :D, :H, '10', '00', 'VENDA ' || :N, :N, 1, :V, 'E', 1000 + :S);
        INSERT INTO NOTAS_PGTOS (NOTA_ID, PGTO_ID, VALOR) VALUES (:N, '00', :V);
      END
      IF (MOD(I, 50) = 0) THEN
      BEGIN
        M = M + 1;
        INSERT INTO MOVCAIXA (ID, ACODEMPRESA, CXID, DATACAIXA, HORA, COD_OP, PAGAMENTO, DESCRICAO, NOTA_ID,
          ICODUSUARIO, NVALORRECEBIDO, OPERACAO, SESSAO_ID)
        VALUES (:M, '01', 1, :D, DATEADD(5 SECOND TO :H), '60', '00', 'CANCELAMENTO ' || :N, :N, 1, :V, 'S',
          1000 + :S);
      END
      I = I + 1;
    END
    UPDATE CAIXA_FP SET VALOR_EM_CX = 100000 WHERE CAIXA_ID = 1 AND SESSAO_ID = 1000 + :S AND PAGAMENTO = '00';
    UPDATE CAIXA_FP SET VALOR_EM_CX = 60000 WHERE CAIXA_ID = 1 AND SESSAO_ID = 1000 + :S AND PAGAMENTO = '04';
    S = S + 1;
  END
END^
SET TERM ; ^
